/*
 * Turns pairs of input bytes into actions and carries them out at the moment the framework calls
 * user code. action() decodes a pair, and act() performs it at once, either from an overridden
 * hook such as formatText or from a listener that acting() wrapped around it. An action can start
 * a frame, a route or a measurement whose own hooks call act() again, so the counters in world()
 * bound the depth and the number of frames. The objects defined here expect to be destroyed by the
 * very action they run: they copy what they need beforehand or make the action their last step.
 */
#include "api_sequence/UserCode.h"

#include <cstdio>
#include <iterator>
#include <limits>

#include "api_sequence/Host.h"
#include "api_sequence/Nested.h"
#include "api_sequence/World.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/Error.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/utils/EventLoop.h"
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

// Null when the slot is empty or holds something other than a text field. The pointer is borrowed:
// the slot's reference, not this result, keeps the field alive.
velmora::text::TextField* textFieldAt(std::uint8_t slot) {
    return dynamic_cast<velmora::text::TextField*>(slotOf(world().objects, slot).get());
}

// A frame, an advance or a turn that user code begins; false once the input
// began its share of them.
bool mayBeginFrame() {
    // The share is spent before the frame starts, so requests made from inside that frame see it
    // already counted, and a frame that raises still costs one. beginInput() sets the count back
    // to zero.
    World& w = world();
    if (w.userFrames >= MAX_USER_FRAMES) return false;
    ++w.userFrames;
    return true;
}

}  // namespace

// The choice wraps at three, so a caller can pass a raw quotient of the slot: 4 behaves as 1 and
// measures on the stage. An object without a parent is not measured at all by the third way.
void measure(const std::shared_ptr<DisplayObject>& object, std::uint8_t how) {
    if (!object) return;
    switch (how % 3) {
        case 0:
            if (auto* field = dynamic_cast<velmora::text::TextField*>(object.get())) {
                field->textBounds();
                return;
            }
            object->getBounds(object.get());
            return;
        case 1:
            object->getBounds(instance().stage());
            return;
        default:
            // Its container measures it, as a layout does.
            if (DisplayObjectContainer* parent = object->parent()) {
                // parent() gives a raw pointer, so a shared reference keeps the container alive
                // until its measurement is over.
                const auto held = parent->sharedSelf();
                held->getBounds(held);
            }
            return;
    }
}

// The index wraps over the eight entries, so 9 gives the second one, {8, 8, 32, 32}. Each call
// makes a new rectangle, so changing one result cannot alter the table or another result.
std::shared_ptr<velmora::native::geom::Rectangle> viewPort(std::uint8_t pick) {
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
    return std::make_shared<velmora::native::geom::Rectangle>(v[0], v[1], v[2], v[3]);
}

// Slots of the world may be empty, hence the check in the loop. A SelfAnimated's private juggler
// is not searched unless a slot of the world holds it too.
void dropAnimatable(const std::shared_ptr<IAnimatable>& animatable) {
    if (!animatable) return;
    instance().juggler()->remove(animatable);
    for (const auto& juggler : world().jugglers) {
        if (juggler) juggler->remove(animatable);
    }
}

bool disturbs(std::uint8_t kind) {
    switch (kind) {
        case Action::DISPOSE_OTHER:
        case Action::MEASURE:
        case Action::HOST_SET_TEXT:
        case Action::HOST_SET_FILTERS:
        case Action::NESTED:
        case Action::NESTED_AND_RAISE:
            return true;
        default:
            // Relies on the order of the enum: this covers RENDER up to and including
            // DRIVE_OWN_JUGGLER. A kind inserted between them counts as disturbing without being
            // named here, while one added after DISPOSE_TEXTURE needs a case above.
            return kind >= Action::RENDER && kind < Action::DISPOSE_TEXTURE;
    }
}

void act(Action action) {
    World& w = world();
    // clearWorld() disarms the world first, so the listeners and overrides that its clean-up sets
    // off do nothing. beginInput() arms it only after the nested instances are ready.
    if (!w.armed || action.kind == Action::NOTHING) return;
    if (tracing()) std::fprintf(stderr, " [act %d on %d]", action.kind, action.slot);
    if (w.depth >= MAX_ACTION_DEPTH) return;
    ++w.depth;
    // A guard rather than a plain decrement, because several actions leave by an exception and the
    // depth has to come back then as well.
    struct Leave {
        World& w;
        ~Leave() { --w.depth; }
    } leave{w};
    // Counted before the action runs, so one that raises halfway is included. It also counts a
    // frame that mayBeginFrame() then refuses, which errs towards treating a check as disturbed.
    if (disturbs(action.kind)) ++w.disturbances;
    switch (action.kind) {
        case Action::RAISE:
            throw velmora::native::Error("user code failed");
        case Action::DROP_OBJECT:
        case Action::DROP_OBJECT_AND_RAISE: {
            // The last reference the world knows of: out of the tree, out of the slot.
            std::shared_ptr<DisplayObject> object = std::move(slotOf(w.objects, action.slot));
            // The move has already emptied the slot, so code that runs on the removal no longer
            // finds the object there. The local reference keeps it alive through the call.
            if (object) object->removeFromParent();
            // Let go here rather than at the end of the scope, so that if this was the last owner
            // the object is destroyed before the error is raised, not while it unwinds.
            object.reset();
            if (action.kind == Action::DROP_OBJECT_AND_RAISE)
                throw velmora::native::Error("dropped and failed");
            return;
        }
        case Action::DROP_JUGGLER: {
            std::shared_ptr<Juggler> juggler = std::move(slotOf(w.jugglers, action.slot));
            // A juggler is itself an animatable and may be listed in another one, so it has to
            // leave those too. Its own slot is already empty, so the loop passes over it.
            if (juggler) dropAnimatable(juggler);
            return;
        }
        case Action::DROP_TEXTURE:
            // Gives up only the slot's reference, without disposing: the texture lives on while
            // something else holds it. DISPOSE_TEXTURE does the reverse and leaves the disposed
            // texture in its slot.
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
            // The copy of the pointer keeps the object alive if code run by its disposal empties
            // the slot. The disposed object stays in the slot, where later actions can reach it.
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
            // The turn's length is 0, 8, 16 or 24: slot 7 gives 3 * 8 = 24, and a multiple of four
            // gives a turn in which the clock does not move.
            if (mayBeginFrame()) velmora::native::utils::EventLoop::advance(action.slot % 4 * 8);
            return;
        case Action::LOSE_CONTEXT:
            if (w.lostContexts < MAX_LOST_CONTEXTS) {
                ++w.lostContexts;
                instance().stage3D()->simulateDeviceLoss();
            }
            return;
        case Action::DISPOSE_INSTANCE:
            // The disposed instance stays the one that instance() returns until
            // replaceDisposedInstance() or clearWorld() puts a new one in its place, so later
            // actions of the input can still call it.
            instance().dispose();
            return;
        case Action::SET_MULTITOUCH:
            instance().setSimulateMultitouch(action.slot % 2 != 0);
            return;
        case Action::SET_STAGE_COLOR:
            // Slot 2 gives 0x02060A. Slots 254 and 255 exceed 0xFFFFFF, so the setter also meets
            // colours wider than 24 bits.
            instance().stage()->setColor(action.slot * 0x010305u);
            return;
        case Action::SET_VIEWPORT:
            instance().setViewPort(viewPort(action.slot));
            return;
        case Action::SWITCH_FONT:
            // Between the bitmap font and the host's, as a styled field's owner does.
            if (auto* field = textFieldAt(action.slot)) {
                // Any font other than MINI counts as the host's, so the first switch of such a
                // field goes to MINI and the next one to Verdana.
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
                // One byte carries two choices: the remainder picks the object and the quotient
                // the way to drive it, which drive() wraps to its own range.
                animated->drive(static_cast<std::uint8_t>(action.slot / OBJECTS), 0.1);
            }
            return;
        case Action::DISPOSE_TEXTURE:
            if (const auto texture = slotOf(w.textures, action.slot)) texture->dispose();
            return;
        case Action::CLEAR_RESTORE:
            if (const auto texture = slotOf(w.textures, action.slot)) {
                // The callback belongs to the root, so clearing it through one texture clears it
                // for whatever else shares that root.
                if (const auto root = texture->root()) root->setOnRestore(nullptr);
            }
            return;
        case Action::OTHER_FRAME:
            // Only one that the input made: none is made inside user code. A
            // key or a resize on its native stage runs its code as its frame does.
            if (w.other && mayBeginFrame()) {
                // The local reference keeps the instance alive for the whole route, whatever its
                // code does to w.other. With no other instance, no share of the frames is spent.
                const auto other = w.other;
                const auto stage = other->nativeStage();  // held: a listener may dispose it
                switch (action.slot % 4) {
                    case 0:
                        other->render();
                        break;
                    case 1:
                        other->nextFrame();
                        break;
                    case 2:
                        other->start();
                        if (stage)
                            stage->dispatchEvent(
                                std::make_shared<velmora::native::events::KeyboardEvent>(
                                    "keyDown"));
                        break;
                    default:
                        if (stage)
                            stage->dispatchEvent(
                                std::make_shared<velmora::native::events::Event>("resize"));
                        break;
                }
            }
            return;
        case Action::DISPOSE_OTHER:
            if (const auto other = w.other) other->dispose();
            return;
        case Action::MEASURE:
            measure(slotOf(w.objects, action.slot), action.slot / OBJECTS);
            return;
        case Action::REMOVE_FROM_PARENT:
            // Raw, as an object's own code takes it out: the slot still holds it.
            if (DisplayObject* object = slotOf(w.objects, action.slot).get())
                object->removeFromParent();
            return;
        case Action::HOST_DRAW:
            drawHostField(action.slot, action.slot / HOST_FIELDS);
            return;
        case Action::HOST_SET_TEXT:
            // The lowest bit chooses between a host field and a text field of the world, and the
            // rest is the index: slot 6 sets host text 3, slot 5 changes the text field at 2.
            if (action.slot % 2 == 0) {
                setHostText(action.slot / 2);
            } else if (auto* field = textFieldAt(action.slot / 2)) {
                field->setText(field->text().empty() ? "set by user code" : "");
            }
            return;
        case Action::HOST_SET_FILTERS:
            if (action.slot % 2 == 0) {
                setHostFilters(action.slot / 2);
            } else if (auto* field = textFieldAt(action.slot / 2)) {
                // Toggles between no filters and a list of one, whose action is the default
                // Action, NOTHING.
                field->setNativeFilters(
                    field->nativeFilters()
                        ? std::nullopt
                        : std::optional(velmora::text::TextField::Filters{
                              std::make_shared<HostileBitmapFilter>(Action{}, 2)}));
            }
            return;
        case Action::NESTED:
            // One share pays for the route itself; actions inside it that begin frames ask for
            // their own. With three nested instances, slot 7 means route 2 of instance 1.
            if (mayBeginFrame()) nestedRoute(action.slot);
            return;
        case Action::MAKE_INSTANCE:
            // The low bits of the slot combine: 1 disposes the new instance at once, 2 raises
            // afterwards, 4 shares the instance's native stage. Slot 5 therefore makes one on the
            // shared stage and disposes it.
            makeInstanceInUserCode(action.slot);
            return;
        case Action::NESTED_AND_RAISE:
            // The raise below does not depend on the share: once the frames are used up, no route
            // runs but the code still fails. If the route itself raises, that error leaves
            // instead.
            if (mayBeginFrame()) nestedRoute(action.slot);
            throw velmora::native::Error("user code failed after a nested instance's code");
        default:
            return;
    }
}

Action action(FuzzedDataProvider& input) {
    Action a;
    const auto kind = input.ConsumeIntegral<std::uint8_t>();
    // The modulus leaves 36 to 39 without a kind, and they become NOTHING: byte 51 gives 11,
    // RENDER, while byte 76 gives 36 and so NOTHING. It must not fall below KINDS, or the last
    // kinds could never be chosen. An exhausted input yields zeros, which is NOTHING too.
    a.kind = kind % 40 < Action::KINDS ? kind % 40 : Action::NOTHING;
    a.slot = input.ConsumeIntegral<std::uint8_t>();
    return a;
}

// The action is captured by value, so the function stays usable after the object that asked for it
// is gone.
velmora::native::Function acting(Action a) {
    return velmora::native::Function::of([a] { act(a); });
}

// --- HostileText ----------------------------------------------------------------------------

void HostileText::formatText(velmora::native::text::TextField& textField,
                             velmora::native::text::TextFormat&) {
    // Compared by address only: what the hook does may free this field.
    const void* self = this;
    // Copied because the check after act() still needs the kind and the slot, when reading the
    // member may no longer be possible.
    const Action onFormat = mOnFormat;
    const std::string before = textField.text();
    act(onFormat);
    const void* measured = slotOf(world().objects, onFormat.slot).get();
    // Only measuring another object makes a changed text a fault, since measuring this very field
    // may lay out its own text again. The slot is read after the hook, so an emptied one skips the
    // check.
    if (onFormat.kind == Action::MEASURE && measured && measured != self &&
        textField.text() != before) {
        fault("a formatText hook that measured another field found its own text replaced");
    }
}

// --- HostileFilter ------------------------------------------------------------------------

void HostileFilter::createPrograms() {
    // Stored before the action, so the program is already in place if the action raises or leads
    // to a pass of this same filter.
    mProgram = assembleProgram();
    // Last, as a filter's set-up that notifies its owner would.
    act(mOnCreate);
}

void HostileFilter::activate(std::int32_t, Context3D& context, velmora::textures::Texture&) {
    // Runs before the program is set, so a program that the action's own drawing leaves on the
    // context is replaced by this filter's. If it raises, the pass sets none.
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
                         velmora::native::Function::bind(this, &SelfAnimated::onEnterFrame));
    }
}

void SelfAnimated::advanceTime(double time) {
    drive(mDrive, time);
}

void SelfAnimated::onEnterFrame() {
    // Uses a fixed step instead of the frame's own time, so a frame moves the juggler by 0.05
    // here, on top of any advance it gets as an animatable.
    drive(mDrive, 0.05);
}

void SelfAnimated::drive(std::uint8_t how, double time) {
    // Its juggler may list the object itself: a user's guard against
    // advancing it from inside its own advance, kept outside the object,
    // which the drive may destroy.
    static int driving = 0;
    // Allows two levels: the outermost call sees 0, one nested in it sees 1, and a third sees 2
    // and returns. The count is shared by all objects of the type, so one that drives another uses
    // up a level as well.
    if (driving > 1) return;
    ++driving;
    // Touches only the static count, so it can still run after the drive has destroyed the object,
    // or when it raises.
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
            // The argument is a shared reference that lasts until the call returns, so the object
            // outlives the removal even if its tweens were its last owners.
            mJuggler->removeTweens(sharedSelf());
            return;
    }
}

}  // namespace api_sequence

namespace api_sequence {

// --- Panels -------------------------------------------------------------------------------

void lookAtChildren(DisplayObjectContainer& container) {
    for (int i = 0; i < container.numChildren(); ++i) {
        const auto child = container.getChildAt(i);
        // A child without a parent passes; only one that names a different container is a fault,
        // which ends the process. The count is asked for again on each round, so the index stays
        // within the current list.
        DisplayObjectContainer* named = child ? child->parent() : nullptr;
        if (named && named != &container)
            fault("a container going names, among its children, one of another parent");
    }
}

// The listener is made once and kept because adding and removing must be given the same function.
// The event name is kept as a bare pointer, so its string must outlive the item.
PanelItem::PanelItem(const char* panelEvent, Action onPanelEvent)
    : mPanelEvent(panelEvent), mListener(acting(onPanelEvent)) {
    setTouchable(false);
    addEventListener(velmora::events::Event::ADDED,
                     velmora::native::Function::bind(this, &PanelItem::onAdded));
    addEventListener(velmora::events::Event::REMOVED,
                     velmora::native::Function::bind(this, &PanelItem::onRemoved));
}

PanelItem::~PanelItem() {
    lookAtChildren(*this);
    // The count itself is not needed: reading it goes through the raw parent pointer, so a stale
    // one is used here and can be caught by a memory checker.
    if (DisplayObjectContainer* holder = parent()) (void)holder->numChildren();
    unhook();
}

void PanelItem::onAdded(std::shared_ptr<velmora::events::Event> event) {
    // Ignores an event whose target is another object, such as a descendant's that bubbles up, as
    // it says nothing about this item's own parent.
    if (event->target() != this) return;
    // Leaves the former panel first, so that an item moved between panels never stays listed on
    // the old one.
    unhook();
    mPanel = parent();
    if (mPanel) mPanel->addEventListener(mPanelEvent, mListener);
}

void PanelItem::onRemoved(std::shared_ptr<velmora::events::Event> event) {
    if (event->target() == this) unhook();
}

void PanelItem::unhook() {
    // The pointer is cleared before the call, so a second unhook, as when the destructor follows a
    // removal, does nothing.
    if (DisplayObjectContainer* panel = std::exchange(mPanel, nullptr))
        panel->removeEventListener(mPanelEvent, mListener);
}

Panel::~Panel() {
    // The body runs before the base class lets go of the children, so the items are still listed
    // here.
    lookAtChildren(*this);
    if (DisplayObjectContainer* holder = parent()) (void)holder->numChildren();
}

namespace {

void addItems(DisplayObjectContainer& panel, const char* itemEvent, Action onItemEvent, int items,
              int depth) {
    for (int i = 0; i < items; ++i) {
        auto item = std::make_shared<PanelItem>(itemEvent, onItemEvent);
        item->addChild(std::make_shared<velmora::display::Quad>(4, 4, 0xFF00FFFF));
        // The levels below are built before the item joins its panel, so the tree grows from the
        // leaves up. Two items at depth 3 make 2 + 4 + 8 = 14 items; a depth of 1 or less gives a
        // single level.
        if (depth > 1) addItems(*item, itemEvent, onItemEvent, items, depth - 1);
        // Items stand 6 apart and their own quads are 4 wide, which leaves a gap of 2 between the
        // quads of neighbours.
        item->setX(6 * i);
        panel.addChild(item);
    }
}

}  // namespace

std::shared_ptr<Panel> makePanel(Action onRender, Action onDispose, bool first,
                                 const char* itemEvent, Action onItemEvent, int items, int depth) {
    auto panel = std::make_shared<Panel>(onRender, onDispose, first);
    addItems(*panel, itemEvent, onItemEvent, items, depth);
    return panel;
}

}  // namespace api_sequence
