// A hostile user of the public API: the input is a sequence of calls on a
// small world (display objects, render textures, jugglers, tweens and delayed
// calls in slots of shared_ptrs) driven through the shared headless instance,
// and every piece of user code the framework runs (listeners, an overridden
// render or dispose, a sort's compare, a drawing block, a tween's or delayed
// call's callback, a filter's pass) does what the input says: nothing, raise
// a native::Error, or drop the last reference to an object of the world (the
// one at work included), dispose it, unflatten it or replace the touch
// processor. A native::Error escaping a call is the system refusing it.
//
// After each frame that rendered cleanly the target checks what it drew: a
// tree that draws nothing leaves no draw call and only the stage's colour, and
// (where no filter, pixel mask or flattened sprite may draw what the tree no
// longer holds, and the geometry is plain enough for the GPU's precision)
// every sampled pixel that no leaf of the tree covers shows the stage's
// colour. Each input starts from an empty stage and ends with one, checked.
//
// Bounds keep an input from running long for legitimate reasons: at most
// MAX_CALLS calls, small textures, up to MAX_PASSES filter passes (a larger
// count is a long but legitimate run), time steps up to half a second and
// delays no shorter than the framework's minimum.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "native/Error.h"
#include "native/Function.h"
#include "native/display/Stage.h"
#include "native/display3D/Context3D.h"
#include "native/events/KeyboardEvent.h"
#include "native/events/MouseEvent.h"
#include "native/geom/Matrix.h"
#include "native/geom/Rectangle.h"
#include "velmora/animation/DelayedCall.h"
#include "velmora/animation/Juggler.h"
#include "velmora/animation/Tween.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/extensions/PixelMaskDisplayObject.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/Texture.h"

namespace {

using velmora::animation::DelayedCall;
using velmora::animation::IAnimatable;
using velmora::animation::Juggler;
using velmora::animation::Tween;
using velmora::core::RenderSupport;
using velmora::core::Velmora;
using velmora::display::DisplayObject;
using velmora::display::DisplayObjectContainer;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::extensions::PixelMaskDisplayObject;
using velmora::filters::FragmentFilter;
using velmora::textures::RenderTexture;

constexpr int MAX_CALLS = 64;
constexpr std::size_t OBJECTS = 8;
constexpr std::size_t TEXTURES = 2;
constexpr std::size_t JUGGLERS = 2;
constexpr std::size_t ANIMATABLES = 4;
constexpr std::int32_t MAX_PASSES = 4;
constexpr int MAX_ACTION_DEPTH = 4;
constexpr std::uint32_t STAGE_COLOR = 0x203040;
// The back buffer is sampled on a grid of this step, at the cells' centres.
constexpr int GRID = 8;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "api_sequence_fuzz: %s\n", what);
    std::abort();
}

// What a piece of user code does when the framework runs it.
struct Action {
    enum Kind : std::uint8_t {
        NOTHING,
        RAISE,
        DROP_OBJECT,
        DROP_OBJECT_AND_RAISE,
        DROP_JUGGLER,
        DROP_TEXTURE,
        DROP_ANIMATABLE,
        REPLACE_TOUCH_PROCESSOR,
        UNFLATTEN,
        DISPOSE_OBJECT,
        REMOVE_SIBLINGS,
        KINDS
    };
    std::uint8_t kind = NOTHING;
    std::uint8_t slot = 0;
};

// The objects that user code may drop, and the listeners on what outlives
// an input (the instance, its stage and root), removed when it ends.
struct World {
    std::array<std::shared_ptr<DisplayObject>, OBJECTS> objects;
    std::array<std::shared_ptr<RenderTexture>, TEXTURES> textures;
    std::array<std::shared_ptr<Juggler>, JUGGLERS> jugglers;
    std::array<std::shared_ptr<IAnimatable>, ANIMATABLES> animatables;
    struct Listener {
        velmora::events::EventDispatcher* dispatcher;
        std::string type;
        native::Function function;
    };
    std::vector<Listener> lastingListeners;
    bool armed = false;
    int depth = 0;
};

World& world() {
    static World w;
    return w;
}

Velmora& instance() {
    return fuzz::headlessInstance();
}

// Set API_SEQUENCE_TRACE to see the calls of a reproducer and how each ended.
bool tracing() {
    static const bool on = std::getenv("API_SEQUENCE_TRACE") != nullptr;
    return on;
}

void act(Action action);

// A leaf or container whose render and dispose act as the input said, after
// the base's work (so that the drop may hit the object at work) or, with
// `first`, before it.
template <class Base>
class Hostile : public Base {
public:
    template <class... A>
    explicit Hostile(Action onRender, Action onDispose, bool first, A&&... args)
        : Base(std::forward<A>(args)...),
          mOnRender(onRender),
          mOnDispose(onDispose),
          mFirst(first) {}

    void render(RenderSupport& support, double parentAlpha) override {
        if (mFirst) {
            // Held as a user would hold an object it goes on using.
            const auto self = this->sharedSelf();
            act(mOnRender);
            Base::render(support, parentAlpha);
            return;
        }
        // Copied first: what the base draws may let go of this object, and a
        // user's override that goes on after it touches no member then.
        const Action after = mOnRender;
        Base::render(support, parentAlpha);
        act(after);
    }
    void dispose() override {
        if (mFirst) {
            const auto self = this->sharedSelf();
            act(mOnDispose);
            Base::dispose();
            return;
        }
        const Action after = mOnDispose;  // as in render
        Base::dispose();
        act(after);
    }

private:
    Action mOnRender;
    Action mOnDispose;
    bool mFirst;
};

// Copies its input, on the standard programs; every pass acts first.
class HostileFilter : public FragmentFilter {
public:
    HostileFilter(std::int32_t numPasses, double resolution, Action onPass)
        : FragmentFilter(numPasses, resolution), mOnPass(onPass) {}

protected:
    void createPrograms() override { mProgram = assembleProgram(); }
    void activate(std::int32_t, Context3D& context, velmora::textures::Texture&) override {
        act(mOnPass);
        context.setProgram(mProgram);
    }

private:
    std::shared_ptr<Program3D> mProgram;
    Action mOnPass;
};

template <class T, std::size_t N>
std::shared_ptr<T>& slotOf(std::array<std::shared_ptr<T>, N>& slots, std::uint8_t index) {
    return slots[index % N];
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
        default:
            return;
    }
}

Action action(FuzzedDataProvider& input) {
    Action a;
    const auto kind = input.ConsumeIntegral<std::uint8_t>();
    // About a quarter of the code behaves.
    a.kind = kind % 16 < Action::KINDS ? kind % 16 : Action::NOTHING;
    a.slot = input.ConsumeIntegral<std::uint8_t>();
    return a;
}

native::Function acting(Action a) {
    return native::Function::of([a] { act(a); });
}

// A time step or duration: ordinary ones, and the extremes that the
// framework clamps (0, below 0, NaN, infinite), none long enough to loop for
// long through the minimum interval.
double seconds(FuzzedDataProvider& input) {
    static constexpr double TIMES[] = {0,
                                       0.016,
                                       0.05,
                                       0.1,
                                       0.25,
                                       0.5,
                                       1,
                                       3,
                                       -1,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity()};
    return TIMES[input.ConsumeIntegralInRange<std::size_t>(0, std::size(TIMES) - 1)];
}
// A time step for an advance: at most half a second.
double step(FuzzedDataProvider& input) {
    const double t = seconds(input);
    return std::isfinite(t) && t > 0.5 ? 0.5 : t;
}

std::shared_ptr<DisplayObject> object(FuzzedDataProvider& input) {
    return slotOf(world().objects, input.ConsumeIntegral<std::uint8_t>());
}

// A container of the world, the root or the stage.
std::shared_ptr<DisplayObjectContainer> container(FuzzedDataProvider& input) {
    const auto pick = input.ConsumeIntegral<std::uint8_t>();
    if (pick % 4 == 0) return instance().stage();
    if (pick % 4 == 1) return std::dynamic_pointer_cast<DisplayObjectContainer>(instance().root());
    return std::dynamic_pointer_cast<DisplayObjectContainer>(slotOf(world().objects, pick / 4));
}

velmora::events::EventDispatcher* lastingDispatcher(std::uint8_t pick) {
    if (pick % 3 == 0) return &instance();
    if (pick % 3 == 1) return instance().stage().get();
    return instance().root().get();
}

const char* const EVENT_TYPES[] = {
    "added",   "addedToStage", "removed", "removedFromStage",  "enterFrame", "touch",
    "keyDown", "render",       "flatten", "removeFromJuggler", "custom"};
const char* const BLEND_MODES[] = {"auto",  "normal", "add",   "multiply", "screen",
                                   "erase", "none",   "below", "mask",     "unknown"};

void setProperty(DisplayObject& target, FuzzedDataProvider& input) {
    const auto which = input.ConsumeIntegralInRange<int>(0, 14);
    const double value = fuzz::number(input);
    switch (which) {
        case 0:
            target.setX(value);
            break;
        case 1:
            target.setY(value);
            break;
        case 2:
            target.setScaleX(value);
            break;
        case 3:
            target.setScaleY(value);
            break;
        case 4:
            target.setRotation(value);
            break;
        case 5:
            target.setAlpha(value);
            break;
        case 6:
            target.setPivotX(value);
            break;
        case 7:
            target.setPivotY(value);
            break;
        case 8:
            target.setSkewX(value);
            break;
        case 9:
            target.setSkewY(value);
            break;
        case 10:
            target.setWidth(value);
            break;
        case 11:
            target.setHeight(value);
            break;
        case 12:
            target.setVisible(!target.visible());
            break;
        case 13:
            target.setTouchable(!target.touchable());
            break;
        default:
            target.setBlendMode(BLEND_MODES[input.ConsumeIntegralInRange<std::size_t>(
                0, std::size(BLEND_MODES) - 1)]);
            break;
    }
}

// The frame check -------------------------------------------------------------------------

struct Frame {
    bool presented = false;
    std::uint64_t drawCallsBefore = 0;
    std::uint64_t drawCalls = 0;
    std::array<std::uint32_t, (64 / GRID) * (64 / GRID)> samples{};
    int width = 0;
    int height = 0;
};

Frame& frame() {
    static Frame f;
    return f;
}

// What the stage's tree may draw, seen before a frame: whether it draws
// nothing at all, and the rectangles (stage space) that hold every pixel it
// draws, when that can be told.
struct Coverage {
    bool empty = true;
    bool known = true;
    // Without masks each leaf draws in at most one batch, so a frame makes
    // no more draw calls than there are leaves.
    bool countable = true;
    std::size_t leaves = 0;
    std::vector<velmora::geom::Rect2D> rects;
};

bool plain(const velmora::geom::Matrix2D& m) {
    const auto small = [](double v, double limit) {
        return std::isfinite(v) && std::abs(v) <= limit;
    };
    return small(m.a, 256) && small(m.b, 256) && small(m.c, 256) && small(m.d, 256) &&
           small(m.tx, 4096) && small(m.ty, 4096);
}

void cover(DisplayObject& object, Coverage& coverage, int depth) {
    if (depth > 32) {
        coverage.known = false;
        return;
    }
    DisplayObject& stage = *instance().stage();
    if (object.mask() || object.filter()) {
        coverage.empty = false;
        coverage.countable = false;
    }
    if (object.filter() || dynamic_cast<PixelMaskDisplayObject*>(&object)) {
        coverage.empty = false;
        coverage.known = false;
        return;
    }
    if (&object != &stage && (!plain(object.matrix()) || !plain(object.transformationTo(&stage)))) {
        coverage.known = false;
    }
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        if (auto* sprite = dynamic_cast<Sprite*>(&object); sprite && sprite->isFlattened()) {
            coverage.empty = false;
            coverage.known = false;
        }
        for (int i = 0; i < container->numChildren(); ++i) {
            if (const auto child = container->getChildAt(i)) cover(*child, coverage, depth + 1);
        }
        return;
    }
    coverage.empty = false;
    ++coverage.leaves;
    const velmora::geom::Rect2D bounds = object.boundsIn(&stage);
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
        !std::isfinite(bounds.height)) {
        coverage.known = false;
        return;
    }
    coverage.rects.push_back(bounds);
}

Coverage coverage() {
    Coverage c;
    // A refusal while measuring (an object disposed under the tree) leaves it unknown.
    if (fuzz::refused([&] { cover(*instance().stage(), c, 0); })) {
        c.known = false;
        c.empty = false;
    }
    return c;
}

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0}) {
        const int x = static_cast<int>((a >> shift) & 0xFF);
        const int y = static_cast<int>((b >> shift) & 0xFF);
        if (x - y > 1 || y - x > 1) return false;
    }
    return true;
}

void checkFrame(const Coverage& before) {
    const Frame& f = frame();
    if (tracing()) {
        std::fprintf(stderr, " [frame presented %d, known %d, empty %d, %zu rects, %llu draws]",
                     f.presented, before.known, before.empty, before.rects.size(),
                     static_cast<unsigned long long>(f.drawCalls));
    }
    if (!f.presented || !before.known) return;
    const std::uint32_t clear = instance().stage()->color() & 0xFFFFFF;
    if (before.empty && f.drawCalls != 0) fault("a frame of an empty tree made draw calls");
    if (before.countable && f.drawCalls > before.leaves)
        fault("a frame made more draw calls than the tree has leaves");
    constexpr int CELLS = 64 / GRID;
    const double scaleX = f.width / double(instance().stage()->stageWidth());
    const double scaleY = f.height / double(instance().stage()->stageHeight());
    for (int j = 0; j < CELLS; ++j) {
        for (int i = 0; i < CELLS; ++i) {
            const double px = (i * GRID + GRID / 2 + 0.5) / scaleX;
            const double py = (j * GRID + GRID / 2 + 0.5) / scaleY;
            bool covered = false;
            for (const auto& r : before.rects) {
                constexpr double MARGIN = 2;
                if (px >= r.x - MARGIN && px <= r.x + r.width + MARGIN && py >= r.y - MARGIN &&
                    py <= r.y + r.height + MARGIN) {
                    covered = true;
                    break;
                }
            }
            if (!covered && !near(f.samples[j * CELLS + i], clear)) {
                std::fprintf(stderr, "pixel (%d, %d) is 0x%06x, the stage's colour 0x%06x\n",
                             i * GRID + GRID / 2, j * GRID + GRID / 2,
                             unsigned(f.samples[j * CELLS + i]), unsigned(clear));
                fault("a frame drew where the tree has nothing");
            }
        }
    }
}

void installPresenter() {
    static const bool installed = [] {
        instance().context()->setPresenter(
            [](std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height) {
                Frame& f = frame();
                f.presented = true;
                f.drawCalls = instance().context()->counters().drawCalls - f.drawCallsBefore;
                f.width = width;
                f.height = height;
                constexpr int CELLS = 64 / GRID;
                for (int j = 0; j < CELLS; ++j) {
                    for (int i = 0; i < CELLS; ++i) {
                        const int x = std::min(i * GRID + GRID / 2, width - 1);
                        const int y = std::min(j * GRID + GRID / 2, height - 1);
                        const std::size_t at = (std::size_t(y) * width + x) * 4;
                        f.samples[j * CELLS + i] =
                            at + 2 < rgba.size() ? (std::uint32_t(rgba[at]) << 16 |
                                                    std::uint32_t(rgba[at + 1]) << 8 | rgba[at + 2])
                                                 : 0;
                    }
                }
            });
        return true;
    }();
    (void)installed;
}

// A frame through the instance; checked when it went through.
void render() {
    const Coverage before = coverage();
    Frame& f = frame();
    f.presented = false;
    f.drawCallsBefore = instance().context()->counters().drawCalls;
    if (fuzz::refused([] { instance().render(); })) return;
    checkFrame(before);
}

// The calls ------------------------------------------------------------------------------

void create(FuzzedDataProvider& input) {
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    const Action onRender = action(input);
    const Action onDispose = action(input);
    const bool first = input.ConsumeBool();
    std::shared_ptr<DisplayObject> made;
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            const double width = fuzz::number(input);
            const double height = fuzz::number(input);
            made = std::make_shared<Hostile<Quad>>(onRender, onDispose, first, width, height,
                                                   input.ConsumeIntegral<std::uint32_t>());
            break;
        }
        case 1:
            made = std::make_shared<Hostile<Sprite>>(onRender, onDispose, first);
            break;
        case 2: {
            std::shared_ptr<velmora::textures::Texture> texture =
                slotOf(world().textures, input.ConsumeIntegral<std::uint8_t>());
            if (!texture) texture = velmora::textures::Texture::fromColor(8, 8, 0xFFFF8000);
            made = std::make_shared<Hostile<Image>>(onRender, onDispose, first, texture);
            break;
        }
        default:
            made = std::make_shared<Hostile<PixelMaskDisplayObject>>(onRender, onDispose, first);
            break;
    }
    slotOf(world().objects, slot) = std::move(made);
}

void add(FuzzedDataProvider& input) {
    const auto parent = container(input);
    const auto child = object(input);
    const bool at = input.ConsumeBool();
    const int index = input.ConsumeIntegralInRange<int>(-1, 8);
    if (!parent || !child) return;
    if (at) {
        parent->addChildAt(child, index);
    } else {
        parent->addChild(child);
    }
}

void remove(FuzzedDataProvider& input) {
    const auto how = input.ConsumeIntegralInRange<int>(0, 3);
    const bool dispose = input.ConsumeBool();
    const auto target = object(input);
    const int a = input.ConsumeIntegralInRange<int>(-1, 8);
    const int b = input.ConsumeIntegralInRange<int>(-1, 8);
    if (!target) return;
    switch (how) {
        case 0:
            target->removeFromParent(dispose);
            break;
        case 1:
            if (DisplayObjectContainer* parent = target->parent())
                parent->removeChild(target, dispose);
            break;
        case 2:
            if (DisplayObjectContainer* parent = target->parent())
                parent->removeChildAt(a, dispose);
            break;
        default:
            // Through the raw parent, as an application reaches a container.
            if (DisplayObjectContainer* parent = target->parent()) {
                parent->removeChildren(a, b, dispose);
            } else if (auto* own = dynamic_cast<DisplayObjectContainer*>(target.get())) {
                own->removeChildren(a, b, dispose);
            }
            break;
    }
}

void reorder(FuzzedDataProvider& input) {
    // Raw, as an application reaches a container through parent(): the slot
    // may be the only owner, and the compare may drop it.
    DisplayObjectContainer* target = container(input).get();
    const auto how = input.ConsumeIntegralInRange<int>(0, 2);
    const auto child = object(input);
    const int a = input.ConsumeIntegralInRange<int>(-1, 8);
    const int b = input.ConsumeIntegralInRange<int>(-1, 8);
    if (!target) return;
    if (how == 0) {
        target->setChildIndex(child, a);
    } else if (how == 1) {
        target->swapChildrenAt(a, b);
    } else {
        const Action compare = action(input);
        const double result = fuzz::number(input);
        target->sortChildren(native::Function::of(
            [compare, result](std::shared_ptr<DisplayObject>, std::shared_ptr<DisplayObject>) {
                act(compare);
                return result;
            }));
    }
}

void mask(FuzzedDataProvider& input) {
    const auto target = object(input);
    const auto maskObject = input.ConsumeBool() ? object(input) : nullptr;
    if (target) target->setMask(maskObject);
}

void filter(FuzzedDataProvider& input) {
    const auto target = object(input);
    const auto how = input.ConsumeIntegralInRange<int>(0, 3);
    const auto passes = input.ConsumeIntegralInRange<std::int32_t>(1, MAX_PASSES);
    const double resolution = fuzz::number(input);
    const Action onPass = action(input);
    if (!target) return;
    if (how == 0) {
        target->setFilter(nullptr);
        return;
    }
    if (how == 3) {
        if (const auto& current = target->filter()) {
            current->cache();
        }
        return;
    }
    const auto made = FragmentFilter::create<HostileFilter>(passes, resolution, onPass);
    made->setMode(how == 1 ? "replace" : (input.ConsumeBool() ? "above" : "below"));
    made->setOffsetX(fuzz::number(input));
    made->setOffsetY(fuzz::number(input));
    target->setFilter(made);
}

void clipOrFlatten(FuzzedDataProvider& input) {
    auto* sprite = dynamic_cast<Sprite*>(object(input).get());
    const auto how = input.ConsumeIntegralInRange<int>(0, 3);
    if (!sprite) return;
    // Held for the call, as the slot may be emptied by what it runs.
    const auto held = sprite->sharedSelf();
    switch (how) {
        case 0: {
            const double x = fuzz::number(input);
            const double y = fuzz::number(input);
            const double w = fuzz::number(input);
            const double h = fuzz::number(input);
            sprite->setClipRect(std::make_shared<native::geom::Rectangle>(x, y, w, h));
            break;
        }
        case 1:
            sprite->setClipRect(nullptr);
            break;
        case 2:
            sprite->flatten(input.ConsumeBool());
            break;
        default:
            sprite->unflatten();
            break;
    }
}

void renderTexture(FuzzedDataProvider& input) {
    auto& slot = slotOf(world().textures, input.ConsumeIntegral<std::uint8_t>());
    const auto how = input.ConsumeIntegralInRange<int>(0, 4);
    if (how == 0) {
        const auto width = input.ConsumeIntegralInRange<std::int32_t>(-1, 64);
        const auto height = input.ConsumeIntegralInRange<std::int32_t>(-1, 64);
        const bool persistent = input.ConsumeBool();
        slot = std::make_shared<RenderTexture>(width, height, persistent);
        return;
    }
    // Called through the slot, which may be the only owner and which the
    // drawing may empty.
    RenderTexture* texture = slot.get();
    if (!texture) return;
    switch (how) {
        case 1: {
            const auto target = object(input);
            const double tx = fuzz::number(input);
            const double ty = fuzz::number(input);
            const bool moved = input.ConsumeBool();
            const double alpha = fuzz::number(input);
            const native::geom::Matrix matrix(1, 0, 0, 1, tx, ty);
            texture->draw(target, moved ? &matrix : nullptr, alpha);
            break;
        }
        case 2: {
            const Action block = action(input);
            const auto first = input.ConsumeIntegral<std::uint8_t>();
            const auto second = input.ConsumeIntegral<std::uint8_t>();
            const auto textureSlot = static_cast<std::uint8_t>(&slot - world().textures.data());
            texture->drawBundled(native::Function::of([block, first, second, textureSlot] {
                World& w = world();
                // Whatever the block dropped, it goes on with what it still holds.
                if (const auto into = slotOf(w.textures, textureSlot)) {
                    if (const auto drawn = slotOf(w.objects, first)) into->draw(drawn);
                }
                act(block);
                if (const auto into = slotOf(w.textures, textureSlot)) {
                    if (const auto drawn = slotOf(w.objects, second)) into->draw(drawn);
                }
            }));
            break;
        }
        case 3: {
            const auto color = input.ConsumeIntegral<std::uint32_t>();
            texture->clear(color, fuzz::number(input));
            break;
        }
        default:
            texture->dispose();
            break;
    }
}

Juggler& juggler(std::uint8_t pick) {
    if (const auto& own = slotOf(world().jugglers, pick); own && pick % 3 != 0) return *own;
    return *instance().juggler();
}

void tween(FuzzedDataProvider& input) {
    const auto on = input.ConsumeIntegral<std::uint8_t>();
    const auto target = object(input);
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    static const char* const PROPERTIES[] = {"x", "alpha", "rotation", "scaleX", "width", "color"};
    const char* property =
        PROPERTIES[input.ConsumeIntegralInRange<std::size_t>(0, std::size(PROPERTIES) - 1)];
    const double duration = seconds(input);
    const double to = fuzz::number(input);
    const auto repeats = input.ConsumeIntegralInRange<std::int32_t>(-1, 3);
    const bool reverse = input.ConsumeBool();
    const Action onStart = action(input);
    const Action onUpdate = action(input);
    const Action onRepeat = action(input);
    const Action onComplete = action(input);
    const Action transition = action(input);
    const bool custom = input.ConsumeBool();
    if (!target) return;
    Juggler& j = juggler(on);
    const auto made = j.tween(target, duration, {{property, to}});
    made->setRepeatCount(repeats);
    made->setReverse(reverse);
    made->setDelay(seconds(input));
    made->setOnStart(acting(onStart));
    made->setOnUpdate(acting(onUpdate));
    made->setOnRepeat(acting(onRepeat));
    made->setOnComplete(acting(onComplete));
    if (custom) {
        made->setTransitionFunc(native::Function::of([transition](double ratio) {
            act(transition);
            return ratio;
        }));
    }
    made->addEventListener("removeFromJuggler", acting(action(input)));
    slotOf(world().animatables, slot) = made;
}

void delayedCall(FuzzedDataProvider& input) {
    const auto on = input.ConsumeIntegral<std::uint8_t>();
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    const Action call = action(input);
    const double delay = seconds(input);
    const auto repeats = input.ConsumeIntegralInRange<std::int32_t>(-1, 4);
    const bool repeating = input.ConsumeBool();
    Juggler& j = juggler(on);
    const auto made =
        repeating ? j.repeatCall(acting(call), delay, repeats) : j.delayCall(acting(call), delay);
    if (!made) return;
    made->addEventListener("removeFromJuggler", acting(action(input)));
    slotOf(world().animatables, slot) = made;
}

void jugglers(FuzzedDataProvider& input) {
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    auto& own = slotOf(world().jugglers, slot);
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
            own = std::make_shared<Juggler>();
            break;
        case 1:
            if (own) juggler(input.ConsumeIntegral<std::uint8_t>()).add(own);
            break;
        case 2:
            if (own) own->advanceTime(step(input));
            break;
        case 3:
            if (own) own->purge();
            break;
        case 4: {
            const auto animatable =
                slotOf(world().animatables, input.ConsumeIntegral<std::uint8_t>());
            if (animatable) juggler(slot).add(animatable);
            break;
        }
        default: {
            const auto target = object(input);
            if (target) juggler(slot).removeTweens(target);
            break;
        }
    }
}

void listen(FuzzedDataProvider& input) {
    const auto on = input.ConsumeIntegral<std::uint8_t>();
    const char* type =
        EVENT_TYPES[input.ConsumeIntegralInRange<std::size_t>(0, std::size(EVENT_TYPES) - 1)];
    const native::Function listener = acting(action(input));
    if (on % 2 == 0) {
        velmora::events::EventDispatcher* dispatcher = lastingDispatcher(on / 2);
        dispatcher->addEventListener(type, listener);
        world().lastingListeners.push_back({dispatcher, type, listener});
        return;
    }
    if (const auto target = slotOf(world().objects, on / 2))
        target->addEventListener(type, listener);
}

void dispatch(FuzzedDataProvider& input) {
    const auto target = object(input);
    const char* type =
        EVENT_TYPES[input.ConsumeIntegralInRange<std::size_t>(0, std::size(EVENT_TYPES) - 1)];
    const auto how = input.ConsumeIntegralInRange<int>(0, 2);
    if (!target) return;
    if (how == 0) {
        target->dispatchEventWith(type, input.ConsumeBool());
    } else if (auto* container = dynamic_cast<DisplayObjectContainer*>(target.get());
               container && how == 1) {
        container->broadcastEventWith(type);
    } else {
        target->dispatchEvent(std::make_shared<velmora::events::Event>(type, true));
    }
}

void touch(FuzzedDataProvider& input) {
    static const char* const MOUSE[] = {native::events::MouseEvent::MOUSE_DOWN,
                                        native::events::MouseEvent::MOUSE_MOVE,
                                        native::events::MouseEvent::MOUSE_UP};
    static const char* const PHASES[] = {"hover", "began", "moved", "stationary", "ended"};
    const auto how = input.ConsumeIntegralInRange<int>(0, 4);
    const double x = input.ConsumeIntegralInRange<int>(-8, 72);
    const double y = input.ConsumeIntegralInRange<int>(-8, 72);
    const auto& nativeStage = instance().nativeStage();
    switch (how) {
        case 0:
            nativeStage->dispatchEvent(std::make_shared<native::events::MouseEvent>(
                MOUSE[input.ConsumeIntegralInRange<int>(0, 2)], true, false, x, y));
            break;
        case 1: {
            const int id = input.ConsumeIntegralInRange<int>(0, 3);
            const char* phase = PHASES[input.ConsumeIntegralInRange<int>(0, 4)];
            const double globalX = fuzz::number(input);
            const double globalY = fuzz::number(input);
            if (const auto processor = instance().touchProcessor())
                processor->enqueue(id, phase, globalX, globalY);
            break;
        }
        case 2: {
            const auto keyCode = input.ConsumeIntegral<std::uint8_t>();
            nativeStage->dispatchEvent(std::make_shared<native::events::KeyboardEvent>(
                native::events::KeyboardEvent::KEY_DOWN, true, true, 'a', keyCode));
            break;
        }
        case 3:
            if (const auto processor = instance().touchProcessor()) processor->cancelTouches();
            break;
        default:
            instance().setTouchProcessor(
                std::make_shared<velmora::events::TouchProcessor>(instance().stage()));
            break;
    }
}

void dispose(FuzzedDataProvider& input) {
    // Raw: the slot may be the only owner, and a dispose override may empty it.
    DisplayObject* target = object(input).get();
    const auto how = input.ConsumeIntegralInRange<int>(0, 2);
    if (!target) return;
    if (how == 0) {
        target->dispose();
    } else if (how == 1 && target->filter()) {
        target->filter()->dispose();
    } else {
        // The test's own drop of the slot.
        slotOf(world().objects, input.ConsumeIntegral<std::uint8_t>()).reset();
    }
}

void call(FuzzedDataProvider& input) {
    const int which = input.ConsumeIntegralInRange<int>(0, 17);
    if (tracing()) std::fprintf(stderr, "call %d", which);
    switch (which) {
        case 0:
        case 1:
            create(input);
            break;
        case 2:
        case 3:
            add(input);
            break;
        case 4:
            remove(input);
            break;
        case 5:
            reorder(input);
            break;
        case 6: {
            const auto target = object(input);
            if (target) setProperty(*target, input);
            break;
        }
        case 7:
            mask(input);
            break;
        case 8:
            filter(input);
            break;
        case 9:
            clipOrFlatten(input);
            break;
        case 10:
            renderTexture(input);
            break;
        case 11:
            tween(input);
            break;
        case 12:
            delayedCall(input);
            break;
        case 13:
            jugglers(input);
            break;
        case 14:
            listen(input);
            break;
        case 15:
            touch(input);
            break;
        case 16:
            dispose(input);
            break;
        default: {
            // A frame: advance, render or both.
            const auto how = input.ConsumeIntegralInRange<int>(0, 3);
            if (how == 3) {
                dispatch(input);
                break;
            }
            if (how != 1) instance().advanceTime(step(input));
            if (how != 0) render();
            break;
        }
    }
}

// Every back-pointer of the world still leads to a container that holds the object.
void checkParents() {
    for (const auto& object : world().objects) {
        if (!object) continue;
        if (DisplayObjectContainer* parent = object->parent()) {
            if (!parent->contains(object) || parent->getChildIndex(object) < 0)
                fault("an object names a parent that does not hold it");
        }
    }
}

// Everything out, disarmed; then a frame of the empty stage, checked.
void tearDown() {
    World& w = world();
    w.armed = false;
    Velmora& velmora = instance();
    velmora.makeCurrent();
    for (const auto& listener : w.lastingListeners)
        listener.dispatcher->removeEventListener(listener.type, listener.function);
    w.lastingListeners.clear();
    const auto& stage = velmora.stage();
    fuzz::refused([&] {
        for (int i = stage->numChildren() - 1; i >= 0; --i) {
            if (stage->getChildAt(i) != velmora.root()) stage->removeChildAt(i);
        }
    });
    if (auto* root = dynamic_cast<DisplayObjectContainer*>(velmora.root().get())) {
        fuzz::refused([&] { root->removeChildren(); });
    }
    for (auto& object : w.objects) {
        if (object) fuzz::refused([&] { object->dispose(); });
        object.reset();
    }
    for (auto& texture : w.textures) {
        if (texture) fuzz::refused([&] { texture->dispose(); });
        texture.reset();
    }
    for (auto& juggler : w.jugglers) {
        if (juggler) juggler->purge();
        juggler.reset();
    }
    for (auto& animatable : w.animatables)
        animatable.reset();
    velmora.juggler()->purge();
    // A button left down would turn the next input's first move into a drag.
    fuzz::refused([&] {
        velmora.nativeStage()->dispatchEvent(std::make_shared<native::events::MouseEvent>(
            native::events::MouseEvent::MOUSE_UP, true, false, -1.0, -1.0));
    });
    velmora.setTouchProcessor(std::make_shared<velmora::events::TouchProcessor>(stage));
    stage->setColor(STAGE_COLOR);
    // The next input's first frame must not see what this one left; the
    // stage is empty now, so this frame draws nothing.
    render();
    if (!frame().presented) fault("the empty stage's frame was not presented");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    Velmora& velmora = instance();
    static const bool started = [&velmora] {
        velmora.start();
        velmora.stage()->setColor(STAGE_COLOR);
        installPresenter();
        return true;
    }();
    (void)started;
    FuzzedDataProvider input(data, size);
    world().armed = true;
    for (int calls = 0; calls < MAX_CALLS && input.remaining_bytes() > 0; ++calls) {
        const bool refused = fuzz::refused([&] { call(input); });
        if (tracing()) std::fprintf(stderr, refused ? " refused\n" : "\n");
        velmora.makeCurrent();
        checkParents();
    }
    tearDown();
    return 0;
}
