#include "api_sequence/UserCode.h"

#include <cstdio>
#include <iterator>
#include <limits>

#include "api_sequence/World.h"
#include "native/Error.h"
#include "native/display/Stage3D.h"
#include "native/display3D/Context3D.h"
#include "native/utils/EventLoop.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/TextField.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"

namespace api_sequence {

using velmora::animation::IAnimatable;
using velmora::animation::Juggler;
using velmora::display::DisplayObject;
using velmora::display::DisplayObjectContainer;
using velmora::display::Sprite;

namespace {

velmora::text::TextField* textFieldAt(std::uint8_t slot) {
    return dynamic_cast<velmora::text::TextField*>(slotOf(world().objects, slot).get());
}

// A frame, an advance or a turn that user code begins; false once the input
// began its share of them.
bool mayBeginFrame() {
    World& w = world();
    if (w.userFrames >= MAX_USER_FRAMES) return false;
    ++w.userFrames;
    return true;
}

}  // namespace

std::shared_ptr<native::geom::Rectangle> viewPort(std::uint8_t pick) {
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr double VIEWPORTS[][4] = {{0, 0, STAGE_SIZE, STAGE_SIZE},
                                              {8, 8, 32, 32},
                                              {-16, 0, STAGE_SIZE, STAGE_SIZE},
                                              {0, 0, 0, 0},
                                              {0, 0, 128, 128},
                                              {4, 4, 1e9, 1e9},
                                              {0, 0, NaN, STAGE_SIZE},
                                              {0, 0, 1, 1}};
    const auto& v = VIEWPORTS[pick % std::size(VIEWPORTS)];
    return std::make_shared<native::geom::Rectangle>(v[0], v[1], v[2], v[3]);
}

void dropAnimatable(const std::shared_ptr<IAnimatable>& animatable) {
    if (!animatable) return;
    instance().juggler()->remove(animatable);
    for (const auto& juggler : world().jugglers) {
        if (juggler) juggler->remove(animatable);
    }
}

void act(Action action) {
    World& w = world();
    if (!w.armed || action.kind == Action::NOTHING) return;
    if (tracing()) std::fprintf(stderr, " [act %d on %d]", action.kind, action.slot);
    if (w.depth >= MAX_ACTION_DEPTH) return;
    ++w.depth;
    struct Leave {
        World& w;
        ~Leave() { --w.depth; }
    } leave{w};
    if (action.kind >= Action::RENDER && action.kind < Action::DISPOSE_TEXTURE) ++w.disturbances;
    switch (action.kind) {
        case Action::RAISE:
            throw native::Error("user code failed");
        case Action::DROP_OBJECT:
        case Action::DROP_OBJECT_AND_RAISE: {
            // The last reference the world knows of: out of the tree, out of the slot.
            std::shared_ptr<DisplayObject> object = std::move(slotOf(w.objects, action.slot));
            if (object) object->removeFromParent();
            object.reset();
            if (action.kind == Action::DROP_OBJECT_AND_RAISE)
                throw native::Error("dropped and failed");
            return;
        }
        case Action::DROP_JUGGLER: {
            std::shared_ptr<Juggler> juggler = std::move(slotOf(w.jugglers, action.slot));
            if (juggler) dropAnimatable(juggler);
            return;
        }
        case Action::DROP_TEXTURE:
            slotOf(w.textures, action.slot).reset();
            return;
        case Action::DROP_ANIMATABLE: {
            std::shared_ptr<IAnimatable> animatable = std::move(slotOf(w.animatables, action.slot));
            dropAnimatable(animatable);
            return;
        }
        case Action::REPLACE_TOUCH_PROCESSOR:
            instance().setTouchProcessor(
                std::make_shared<velmora::events::TouchProcessor>(instance().stage()));
            return;
        case Action::UNFLATTEN:
            if (auto* sprite = dynamic_cast<Sprite*>(slotOf(w.objects, action.slot).get())) {
                sprite->unflatten();
            }
            return;
        case Action::DISPOSE_OBJECT:
            if (const auto object = slotOf(w.objects, action.slot)) object->dispose();
            return;
        case Action::REMOVE_SIBLINGS:
            // Through the raw parent, as user code reaches a container.
            if (const auto object = slotOf(w.objects, action.slot)) {
                if (DisplayObjectContainer* parent = object->parent())
                    parent->removeChildren(0, -1);
            }
            return;
        case Action::RENDER:
            if (mayBeginFrame()) instance().render();
            return;
        case Action::NEXT_FRAME:
            if (mayBeginFrame()) instance().nextFrame();
            return;
        case Action::ADVANCE:
            if (mayBeginFrame()) instance().advanceTime(0.1);
            return;
        case Action::EVENT_LOOP_TURN:
            if (mayBeginFrame()) native::utils::EventLoop::advance(action.slot % 4 * 8);
            return;
        case Action::LOSE_CONTEXT:
            if (w.lostContexts < MAX_LOST_CONTEXTS) {
                ++w.lostContexts;
                instance().stage3D()->simulateDeviceLoss();
            }
            return;
        case Action::DISPOSE_INSTANCE:
            instance().dispose();
            return;
        case Action::SET_MULTITOUCH:
            instance().setSimulateMultitouch(action.slot % 2 != 0);
            return;
        case Action::SET_STAGE_COLOR:
            instance().stage()->setColor(action.slot * 0x010305u);
            return;
        case Action::SET_VIEWPORT:
            instance().setViewPort(viewPort(action.slot));
            return;
        case Action::SWITCH_FONT:
            // Between the bitmap font and the host's, as a styled field's owner does.
            if (auto* field = textFieldAt(action.slot)) {
                const bool bitmap = field->fontName() == velmora::text::BitmapFont::MINI;
                field->setFontName(bitmap ? "Verdana" : velmora::text::BitmapFont::MINI);
            }
            return;
        case Action::REDRAW_TEXT:
            if (auto* field = textFieldAt(action.slot)) field->redraw();
            return;
        case Action::TOGGLE_BORDER:
            if (auto* field = textFieldAt(action.slot)) field->setBorder(!field->border());
            return;
        case Action::DRIVE_OWN_JUGGLER:
            // Raw, as user code reaches an object it does not own.
            if (auto* animated =
                    dynamic_cast<SelfAnimated*>(slotOf(w.objects, action.slot % OBJECTS).get())) {
                animated->drive(static_cast<std::uint8_t>(action.slot / OBJECTS), 0.1);
            }
            return;
        case Action::DISPOSE_TEXTURE:
            if (const auto texture = slotOf(w.textures, action.slot)) texture->dispose();
            return;
        case Action::CLEAR_RESTORE:
            if (const auto texture = slotOf(w.textures, action.slot)) {
                if (const auto root = texture->root()) root->setOnRestore(nullptr);
            }
            return;
        default:
            return;
    }
}

Action action(FuzzedDataProvider& input) {
    Action a;
    const auto kind = input.ConsumeIntegral<std::uint8_t>();
    a.kind = kind % 32 < Action::KINDS ? kind % 32 : Action::NOTHING;
    a.slot = input.ConsumeIntegral<std::uint8_t>();
    return a;
}

native::Function acting(Action a) {
    return native::Function::of([a] { act(a); });
}

// --- HostileFilter ------------------------------------------------------------------------

void HostileFilter::createPrograms() {
    mProgram = assembleProgram();
    // Last, as a filter's set-up that notifies its owner would.
    act(mOnCreate);
}

void HostileFilter::activate(std::int32_t, Context3D& context, velmora::textures::Texture&) {
    act(mOnPass);
    context.setProgram(mProgram);
}

// --- SelfAnimated -------------------------------------------------------------------------

SelfAnimated::SelfAnimated(Action onRender, Action onDispose, bool first, std::uint8_t drive,
                           bool onEnterFrame)
    : Hostile<Sprite>(onRender, onDispose, first),
      mJuggler(std::make_shared<Juggler>()),
      mDrive(drive % DRIVES) {
    if (onEnterFrame) {
        addEventListener(velmora::events::Event::ENTER_FRAME,
                         native::Function::bind(this, &SelfAnimated::onEnterFrame));
    }
}

void SelfAnimated::advanceTime(double time) {
    drive(mDrive, time);
}

void SelfAnimated::onEnterFrame() {
    drive(mDrive, 0.05);
}

void SelfAnimated::drive(std::uint8_t how, double time) {
    // Its juggler may list the object itself: a user's guard against
    // advancing it from inside its own advance, kept outside the object,
    // which the drive may destroy.
    static int driving = 0;
    if (driving > 1) return;
    ++driving;
    struct Leave {
        ~Leave() { --driving; }
    } leave;
    // Each the last step, touching nothing of the object after it.
    switch (how % DRIVES) {
        case ADVANCE:
            mJuggler->advanceTime(time);
            return;
        case PURGE:
            mJuggler->purge();
            return;
        default:
            mJuggler->removeTweens(sharedSelf());
            return;
    }
}

}  // namespace api_sequence
