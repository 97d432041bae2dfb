/*
 * Turns fuzz bytes into single API calls on a shared world of slots for objects, textures,
 * jugglers and animatables. The entry point at the end picks a helper by number; the helper
 * decodes its arguments, gives up when a slot holds nothing it can use, and usually stores what it
 * makes in a slot, where later calls find it. Callbacks are decoded as Action values and run later
 * from inside the framework, where they may empty slots or dispose things. That is why the way a
 * helper reaches its target matters: a copied shared pointer survives such a callback, a raw
 * pointer or a reference may not.
 */
#include "api_sequence/Calls.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "api_sequence/Checks.h"
#include "api_sequence/DeepTree.h"
#include "api_sequence/Host.h"
#include "api_sequence/Nested.h"
#include "api_sequence/UserCode.h"
#include "api_sequence/World.h"
#include "velmora/animation/DelayedCall.h"
#include "velmora/animation/Juggler.h"
#include "velmora/animation/Tween.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/extensions/PixelMaskDisplayObject.h"
#include "velmora/native/Class.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/events/MouseEvent.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/TextField.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/Texture.h"

namespace api_sequence {

namespace {

using velmora::animation::IAnimatable;
using velmora::animation::Juggler;
using velmora::animation::Tween;
using velmora::core::Velmora;
using velmora::display::DisplayObject;
using velmora::display::DisplayObjectContainer;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::extensions::PixelMaskDisplayObject;
using velmora::filters::FragmentFilter;
using velmora::text::TextField;
using velmora::textures::RenderTexture;
using velmora::textures::Texture;

// N is deduced from the array itself, so the drawn index fits whatever table is passed and adding
// an entry needs no other change. The result refers into the table, so the table must outlive its
// use; those passed in here are static or at namespace scope. An exhausted input yields the first
// entry.
template <class T, std::size_t N>
const T& pick(FuzzedDataProvider& input, const T (&table)[N]) {
    return table[input.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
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
    return pick(input, TIMES);
}
// A time step for an advance: at most half a second.
double step(FuzzedDataProvider& input) {
    const double t = seconds(input);
    // Only finite values are cut: 3 becomes 0.5, while -1, NaN and infinity pass through unchanged
    // so that the framework still meets them.
    return std::isfinite(t) && t > 0.5 ? 0.5 : t;
}

// Returns a share of its own, or null for an empty slot. A caller that stores the result keeps the
// object alive whatever a callback does to the slot; one that takes get() at once gives that up at
// the end of the statement.
std::shared_ptr<DisplayObject> object(FuzzedDataProvider& input) {
    return slotOf(world().objects, input.ConsumeIntegral<std::uint8_t>());
}

// The other instance for the choice when there is one, else the instance.
Velmora& instanceFor(bool other) {
    // Falls back to the main instance, so the result can be used without a check. The reference
    // holds no share of the other instance.
    return other && world().other ? *world().other : instance();
}

// A container of the world, the root or the stage (of either instance).
std::shared_ptr<DisplayObjectContainer> container(FuzzedDataProvider& input) {
    // One byte carries two choices: the bit worth 4 picks the instance, and the remainder by 4
    // picks the stage, the root or a slot. For example 5 has that bit set and leaves 1, so it
    // means the other instance's root, while 14 leaves 2 and means object slot 3.
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    Velmora& velmora = instanceFor(choice & 4);
    if (choice % 4 == 0) return velmora.stage();
    if (choice % 4 == 1) return std::dynamic_pointer_cast<DisplayObjectContainer>(velmora.root());
    // Null when the slot is empty or holds an object that is not a container, so callers have to
    // check the result.
    return std::dynamic_pointer_cast<DisplayObjectContainer>(slotOf(world().objects, choice / 4));
}

// The remainder by 6 picks one of six dispatchers: 0 to 2 are the main instance, its stage and its
// root, 3 to 5 the same three of the other instance. With 4, for example, 4 % 3 is 1, which gives
// the other's stage. Without another instance, 3 to 5 mean the same as 0 to 2. The root may be
// null.
std::shared_ptr<velmora::events::EventDispatcher> lastingDispatcher(std::uint8_t choice) {
    const bool other = choice % 6 >= 3 && world().other;
    if (choice % 3 == 0) return other ? world().other : sharedInstance();
    Velmora& velmora = instanceFor(other);
    if (choice % 3 == 1) return velmora.stage();
    return velmora.root();
}

// Listeners, dispatches and panel items all draw from this one table, so an event sent by one call
// has a fair chance of reaching a listener that an earlier call added.
const char* const EVENT_TYPES[] = {
    "added",   "addedToStage", "removed", "removedFromStage",  "enterFrame", "touch",
    "keyDown", "render",       "flatten", "removeFromJuggler", "custom"};
const char* const BLEND_MODES[] = {"auto",  "normal", "add",   "multiply", "screen",
                                   "erase", "none",   "below", "mask",     "unknown"};
const char* const TEXTS[] = {"", "Hi", "AB BA\nAB", "words that wrap in a narrow box",
                             "<b>bold</b> &amp; <i>it</i>"};
// The bitmap font, a host family, and none (the host's default family).
const velmora::native::NullableString FONTS[] = {std::string(velmora::text::BitmapFont::MINI),
                                                 std::string("Verdana"), std::nullopt};
const double FONT_SIZES[] = {velmora::text::BitmapFont::NATIVE_SIZE, 0, 8, 12, 30};

// The number is drawn before the switch whichever property is picked. Changing the property alone
// therefore leaves the bytes that follow decoded as before, except for the blend mode, which draws
// one more choice.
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
            // Visibility and touchability flip the present state instead of taking a drawn value,
            // so this call always changes something.
            target.setVisible(!target.visible());
            break;
        case 13:
            target.setTouchable(!target.touchable());
            break;
        default:
            target.setBlendMode(pick(input, BLEND_MODES));
            break;
    }
}

// A chain of nested sprites over a small quad, as deep as the input's share allows.
std::shared_ptr<DisplayObject> chain(FuzzedDataProvider& input) {
    // Returns the topmost sprite and adds the new sprites to the world's count, which is what
    // limits later chains.
    World& w = world();
    const int wanted = input.ConsumeIntegralInRange<int>(1, MAX_CHAIN_SPRITES);
    // The wanted depth is cut to what is left of the budget, but is at least 1: with 50 wanted and
    // 10 left it is 10, and with nothing left it is still 1. The count can therefore pass the
    // maximum by one sprite for each further chain.
    const int depth = std::max(1, std::min(wanted, MAX_CHAIN_SPRITES - w.chainSprites));
    // An addition walks the child's subtree (for mask cycles) and bubbles
    // "added" through the parent's ancestors: built in runs of about the
    // square root of the depth, each from its bottom up and then laid over
    // the part below, so that neither walk makes the building quadratic.
    std::shared_ptr<DisplayObject> below = std::make_shared<Quad>(4, 4, 0xFF00FF00);
    // A depth of 10 gives runs of 3 (the square root cut to an integer), so the loop builds 3, 3,
    // 3 and 1 sprites. The max keeps the run at 1 or more, without which the loop would not end.
    const int run = std::max(1, static_cast<int>(std::sqrt(depth)));
    for (int left = depth; left > 0;) {
        const int size = std::min(run, left);
        left -= size;
        // The bottom sprite stays fixed while top climbs with each new parent. In a run of one
        // sprite both are the same object, and the inner loop does not run.
        const auto bottom = std::make_shared<Sprite>();
        std::shared_ptr<Sprite> top = bottom;
        for (int i = 1; i < size; ++i) {
            auto parent = std::make_shared<Sprite>();
            parent->addChild(top);
            top = std::move(parent);
        }
        // The finished part is attached only once the run stands. Attached before the inner loop,
        // it would be walked again by every addition in the run.
        bottom->addChild(below);
        below = std::move(top);
    }
    w.chainSprites += depth;
    return below;
}

// Builds one object and puts it into a slot. The slot and the common hooks are decoded before the
// kind, so they keep their place in the input for all kinds, though the sprite chain (6) and the
// deep tree (9) do not take them.
void create(FuzzedDataProvider& input) {
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    const Action onRender = action(input);
    const Action onDispose = action(input);
    const bool first = input.ConsumeBool();
    std::shared_ptr<DisplayObject> made;
    const int kind = input.ConsumeIntegralInRange<int>(0, 9);
    if (tracing()) std::fprintf(stderr, " [made %d]", kind);
    switch (kind) {
        case 0: {
            // The reads are separate statements because the order in which function arguments are
            // evaluated is unspecified. Two reads inside one argument list could swap width and
            // height between compilers, and a saved input would then replay as another case. The
            // same holds wherever several values are drawn for one call, so keep at most one read
            // in an argument list.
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
            std::shared_ptr<Texture> texture =
                slotOf(world().textures, input.ConsumeIntegral<std::uint8_t>());
            // An empty slot is replaced by a small plain texture, so the image is never built on
            // null. That texture goes into no slot: only the image receives it.
            if (!texture) texture = Texture::fromColor(8, 8, 0xFFFF8000);
            made = std::make_shared<Hostile<Image>>(onRender, onDispose, first, texture);
            break;
        }
        case 3:
            made = std::make_shared<Hostile<PixelMaskDisplayObject>>(onRender, onDispose, first);
            break;
        case 4: {
            const auto width = input.ConsumeIntegralInRange<std::int32_t>(0, 80);
            const auto height = input.ConsumeIntegralInRange<std::int32_t>(0, 40);
            const char* text = pick(input, TEXTS);
            const auto& font = pick(input, FONTS);
            const double size = pick(input, FONT_SIZES);
            const auto color = input.ConsumeIntegral<std::uint32_t>();
            made = std::make_shared<Hostile<TextField>>(onRender, onDispose, first, width, height,
                                                        std::string(text), font, size, color);
            break;
        }
        case 5: {
            const auto drive = input.ConsumeIntegral<std::uint8_t>();
            auto animated = std::make_shared<SelfAnimated>(onRender, onDispose, first, drive,
                                                           input.ConsumeBool());
            // The object becomes reachable in three ways: its juggler through ownJugglers, itself
            // as an animatable, and itself as a display object under the same slot number.
            // Emptying the object slot alone therefore does not destroy it while the animatables
            // slot still holds it.
            world().ownJugglers.push_back(animated->ownJuggler());
            slotOf(world().animatables, slot) = animated;
            // The move comes last because the two lines above still use the pointer.
            made = std::move(animated);
            break;
        }
        case 6:
            made = chain(input);
            break;
        case 7: {
            // Everything this kind needs is decoded before the field is made. If the constructor
            // or a setter raises, the input stands at the same place as after a success, and the
            // next call decodes alike.
            const Action onFormat = action(input);
            const auto width = input.ConsumeIntegralInRange<std::int32_t>(0, 80);
            const char* text = pick(input, TEXTS);
            const auto& font = pick(input, FONTS);
            const bool autoSize = input.ConsumeBool();
            auto filters = hostileFilters(input);
            auto field = std::make_shared<HostileText>(onRender, onDispose, first, onFormat, width,
                                                       20, std::string(text), font, 12, 0xFFFFFF);
            if (autoSize) field->setAutoSize("bothDirections");
            if (!filters.empty()) field->setNativeFilters(std::move(filters));
            made = std::move(field);
            break;
        }
        case 8: {
            // The items' event comes from the shared table, so ordinary dispatches can set off the
            // items' action too.
            const char* itemEvent = pick(input, EVENT_TYPES);
            const Action onItemEvent = action(input);
            const int items = input.ConsumeIntegralInRange<int>(1, 3);
            const int depth = input.ConsumeIntegralInRange<int>(1, 3);
            made = makePanel(onRender, onDispose, first, itemEvent, onItemEvent, items, depth);
            break;
        }
        default:
            made = deepTree(input);
            break;
    }
    // The slot changes only when the object is complete: if making it raises, the old occupant
    // stays. On success the world's share of that occupant is released here, which may destroy it
    // and run its code.
    slotOf(world().objects, slot) = std::move(made);
}

// Nothing here keeps the child from being the parent itself or one of its ancestors, or the index
// from lying outside the child list; the container has to deal with both. The two shared pointers
// keep parent and child alive through the listeners that an addition may run.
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

// A child by index into a slot, as user code reaches into a container it did
// not build (a text field's glyphs, border or image, the stage's marker).
void reach(FuzzedDataProvider& input) {
    const auto parent = container(input);
    const int index = input.ConsumeIntegralInRange<int>(-1, 6);
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    if (!parent) return;
    auto child = parent->getChildAt(index);
    // The root outlives the input: the world would dispose it at the end. A
    // panel's items are its own (they keep a raw pointer to it).
    if (child == instance().root() || dynamic_cast<PanelItem*>(child.get())) return;
    // From here on the part is shared by its parent and the slot, so later calls can move, mask or
    // dispose it while its builder still relies on it. The previous occupant of the slot is let
    // go.
    slotOf(world().objects, slot) = std::move(child);
}

// Removes in one of four ways: the object takes itself out, its parent takes it out, its parent
// removes by index, or its parent removes a range. The target is held for the whole call, its
// parent is not.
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
            // A detached object has no parent, and the call then does nothing.
            if (DisplayObjectContainer* parent = target->parent())
                parent->removeChild(target, dispose);
            break;
        case 2:
            // The index is drawn independently of the target, so this may well take out a sibling,
            // or name no child at all.
            if (DisplayObjectContainer* parent = target->parent())
                parent->removeChildAt(a, dispose);
            break;
        default:
            // Through the raw parent, as an application reaches a container.
            if (DisplayObjectContainer* parent = target->parent()) {
                parent->removeChildren(a, b, dispose);
            } else if (auto* own = dynamic_cast<DisplayObjectContainer*>(target.get())) {
                // An object without a parent has its own children removed instead, if it is a
                // container.
                own->removeChildren(a, b, dispose);
            }
            break;
    }
}

void reorder(FuzzedDataProvider& input) {
    // Raw, as an application reaches a container through parent(): the slot
    // may be the only owner, and the compare may drop it.
    DisplayObjectContainer* target = container(input).get();
    // The remaining arguments are decoded before the null check below, so a missing container uses
    // up as much input as a present one, apart from the extra reads for the sort.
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
        // The comparison gives the same answer for every pair: a result of 1 says that a comes
        // after b and also that b comes after a, and NaN says nothing usable. The sort has to end
        // and keep its children intact even so, and even when the action changes the container in
        // the middle of it.
        target->sortChildren(velmora::native::Function::of(
            [compare, result](std::shared_ptr<DisplayObject>, std::shared_ptr<DisplayObject>) {
                act(compare);
                return result;
            }));
    }
}

// Null takes the mask off, and comes from either the coin flip or an empty slot. The two draws may
// also name the same object, which asks for an object masked by itself.
void mask(FuzzedDataProvider& input) {
    const auto target = object(input);
    const auto maskObject = input.ConsumeBool() ? object(input) : nullptr;
    if (target) target->setMask(maskObject);
}

// The value of how selects clearing the filter (0), a new one in replace mode (1), a new one above
// or below the object (2), or caching the one already set (3). Resolution and offsets may be any
// number, while the passes are bounded because each one costs rendering time.
void filter(FuzzedDataProvider& input) {
    const auto target = object(input);
    const auto how = input.ConsumeIntegralInRange<int>(0, 3);
    const auto passes = input.ConsumeIntegralInRange<std::int32_t>(1, MAX_PASSES);
    const double resolution = fuzz::number(input);
    const Action onPass = action(input);
    const Action onCreate = action(input);
    // Read before the set-up, which may raise.
    const char* mode = how == 1 ? "replace" : (input.ConsumeBool() ? "above" : "below");
    const double offsetX = fuzz::number(input);
    const double offsetY = fuzz::number(input);
    if (!target) return;
    if (how == 0) {
        target->setFilter(nullptr);
        return;
    }
    if (how == 3) {
        // Caching applies to whatever filter an earlier call left on the object; without one there
        // is nothing to do.
        if (const auto& current = target->filter()) {
            current->cache();
        }
        return;
    }
    // The filter is fully set up before it is attached, so a setter that raises leaves the target
    // with its former filter.
    const auto made = FragmentFilter::create<HostileFilter>(passes, resolution, onCreate, onPass);
    made->setMode(mode);
    made->setOffsetX(offsetX);
    made->setOffsetY(offsetY);
    target->setFilter(made);
}

void clipOrFlatten(FuzzedDataProvider& input) {
    // The temporary share ends with this statement. The pointer stays good because the slot still
    // owns the sprite and nothing but a read from the input happens before a share is taken again
    // below.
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
            sprite->setClipRect(std::make_shared<velmora::native::geom::Rectangle>(x, y, w, h));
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
    // A reference to the slot itself, not a copy: the first choice below writes through it, and
    // the bundled drawing works out the slot's number from its address.
    auto& slot = slotOf(world().textures, input.ConsumeIntegral<std::uint8_t>());
    const auto how = input.ConsumeIntegralInRange<int>(0, 4);
    if (how == 0) {
        const auto width = input.ConsumeIntegralInRange<std::int32_t>(-1, 64);
        const auto height = input.ConsumeIntegralInRange<std::int32_t>(-1, 64);
        const bool persistent = input.ConsumeBool();
        // Widths and heights of -1 and 0 are among those drawn. If the constructor refuses them,
        // the assignment is not reached and the slot keeps its texture.
        slot = std::make_shared<RenderTexture>(width, height, persistent);
        return;
    }
    // Called through the slot, which may be the only owner and which the
    // drawing may empty.
    auto* texture = dynamic_cast<RenderTexture*>(slot.get());
    if (!texture) return;
    // A pass is a frame of the current instance: nothing runs before it begins.
    const Framing framing;
    switch (how) {
        case 1: {
            const auto target = object(input);
            const double tx = fuzz::number(input);
            const double ty = fuzz::number(input);
            const bool moved = input.ConsumeBool();
            const double alpha = fuzz::number(input);
            // The first four numbers leave scale and rotation alone and the last two shift, so a
            // point (x, y) lands on (x + tx, y + ty). When the coin flip says no, null is passed
            // instead of a matrix.
            const velmora::native::geom::Matrix matrix(1, 0, 0, 1, tx, ty);
            texture->draw(target, moved ? &matrix : nullptr, alpha);
            break;
        }
        case 2: {
            const Action block = action(input);
            const auto first = input.ConsumeIntegral<std::uint8_t>();
            const auto second = input.ConsumeIntegral<std::uint8_t>();
            // The distance from the start of the array is the slot's number. The block captures
            // this number and not the reference, and looks the slot up afresh each time.
            const auto textureSlot = static_cast<std::uint8_t>(&slot - world().textures.data());
            texture->drawBundled(velmora::native::Function::of([block, first, second, textureSlot] {
                World& w = world();
                // Whatever the block dropped, it goes on with what it still holds.
                const auto into = [&] {
                    return std::dynamic_pointer_cast<RenderTexture>(
                        slotOf(w.textures, textureSlot));
                };
                // The share lives for this one draw and is released before the action runs. The
                // action can therefore drop the last owner of the texture that is being drawn
                // into, which a share held across the whole block would prevent.
                if (const auto held = into()) {
                    if (const auto drawn = slotOf(w.objects, first)) held->draw(drawn);
                }
                act(block);
                if (const auto held = into()) {
                    if (const auto drawn = slotOf(w.objects, second)) held->draw(drawn);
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
            // The slot keeps the disposed texture, so later calls can still draw it, draw into it
            // or build an image on it.
            texture->dispose();
            break;
    }
}

// Textures whose restore after a lost context runs user code.
void restorable(FuzzedDataProvider& input) {
    // Either fills the slot with a new coloured texture (0), or sets (1) or removes (2) the
    // restore handler of the texture already there.
    auto& slot = slotOf(world().textures, input.ConsumeIntegral<std::uint8_t>());
    const auto how = input.ConsumeIntegralInRange<int>(0, 2);
    const Action onRestore = action(input);
    if (how == 0) {
        const auto color = input.ConsumeIntegral<std::uint32_t>();
        const int width = input.ConsumeIntegralInRange<int>(1, 16);
        const int height = input.ConsumeIntegralInRange<int>(1, 16);
        slot = Texture::fromColor(width, height, color);
        return;
    }
    const auto texture = slot;
    // The handler goes on the root texture, not on the one in the slot, so it counts for whatever
    // else shares that root. An empty slot ends the call on the next line.
    const auto root = texture ? texture->root() : nullptr;
    if (!root) return;
    root->setOnRestore(how == 1 ? acting(onRestore) : nullptr);
}

// The instance's juggler, a juggler of the world, or the own juggler of an
// object that animates itself (reached as user code reaches it: by reference).
Juggler& juggler(std::uint8_t choice) {
    // The remainder by 4 picks the source and the quotient the slot: 9 means juggler slot 2, and
    // 10 the own juggler of the object in slot 2. An empty slot or an object of another type falls
    // through to the instance's juggler, so there is always a result. The reference holds no
    // share, so a callback that empties the slot can end the juggler while it is in use.
    if (choice % 4 == 1) {
        if (const auto& own = slotOf(world().jugglers, choice / 4)) return *own;
    } else if (choice % 4 == 2) {
        if (auto* animated =
                dynamic_cast<SelfAnimated*>(slotOf(world().objects, choice / 4).get())) {
            return animated->juggler();
        }
    }
    return *instance().juggler();
}

// Whether the chain of tweens from `from` reaches `to` (a chain's cycle would
// keep its tweens alive for good: the user's leak, not the framework's).
bool reaches(const std::shared_ptr<Tween>& from, const Tween* to) {
    // The walk stops after 64 tweens and then answers true, so a longer chain counts as reaching
    // the target and is not extended. The limit also ends the walk if the chain already loops
    // somewhere that does not include the target. A null start answers false.
    int steps = 0;
    for (auto at = from; at; at = at->nextTween()) {
        if (at.get() == to || ++steps > 64) return true;
    }
    return false;
}

// Creates a tween with a callback at every stage and leaves it in a slot. The property is not
// matched to the target's type here, so a sprite may be asked to animate its colour.
void tween(FuzzedDataProvider& input) {
    const auto on = input.ConsumeIntegral<std::uint8_t>();
    const auto target = object(input);
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    static const char* const PROPERTIES[] = {"x", "alpha", "rotation", "scaleX", "width", "color"};
    const char* property = pick(input, PROPERTIES);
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
    // The juggler is looked up only after the target is known to exist. Nothing between here and
    // the creation below runs a callback, so the reference is still good when it is used.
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
        // The ratio is returned unchanged, so the motion is linear; what is tested is user code
        // that runs in the middle of an update.
        made->setTransitionFunc(velmora::native::Function::of([transition](double ratio) {
            act(transition);
            return ratio;
        }));
    }
    made->addEventListener("removeFromJuggler", acting(action(input)));
    // Chained to a tween of the world, which then runs after it.
    if (input.ConsumeBool()) {
        const auto next = std::dynamic_pointer_cast<Tween>(
            slotOf(world().animatables, input.ConsumeIntegral<std::uint8_t>()));
        // A slot without a tween gives null and no link is made. Neither is one made when the new
        // tween can be reached from the next one, as that would close a ring.
        if (next && !reaches(next, made.get())) made->setNextTween(next);
    }
    // The slot's share keeps the tween after its juggler lets it go, so later calls can add it
    // again, to any juggler, or chain it to another.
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
    // The repeat count is decoded in both cases, but only the repeating call uses it.
    const auto made =
        repeating ? j.repeatCall(acting(call), delay, repeats) : j.delayCall(acting(call), delay);
    // No object comes back when the juggler declines the call, so there is nothing to listen to or
    // to store.
    if (!made) return;
    made->addEventListener("removeFromJuggler", acting(action(input)));
    slotOf(world().animatables, slot) = made;
}

void jugglers(FuzzedDataProvider& input) {
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    // The same byte is read in two ways below. It names this slot directly, but passed to
    // juggler() it is split again: with 9, the slot here is number 9, while juggler(9) is the one
    // in slot 2.
    auto& own = slotOf(world().jugglers, slot);
    switch (input.ConsumeIntegralInRange<int>(0, 6)) {
        case 0:
            own = std::make_shared<Juggler>();
            break;
        case 1:
            // The receiving juggler is drawn separately and may be this very one, so a juggler can
            // be asked to hold itself.
            if (own) juggler(input.ConsumeIntegral<std::uint8_t>()).add(own);
            break;
        case 2:
            juggler(slot).advanceTime(step(input));
            break;
        case 3:
            juggler(slot).purge();
            break;
        case 4: {
            const auto animatable =
                slotOf(world().animatables, input.ConsumeIntegral<std::uint8_t>());
            // Nothing keeps an animatable from being added twice or to several jugglers, so one
            // object may be advanced more than once in a frame.
            if (animatable) juggler(slot).add(animatable);
            break;
        }
        case 5: {
            const auto target = object(input);
            if (target) juggler(slot).removeTweens(target);
            break;
        }
        default: {
            // An object's own driving, as its owner's code asks for it.
            auto* animated = dynamic_cast<SelfAnimated*>(object(input).get());
            const auto how = input.ConsumeIntegral<std::uint8_t>();
            const double time = step(input);
            if (animated) animated->drive(how, time);
            break;
        }
    }
}

// The lowest bit chooses between a lasting dispatcher and an object slot, and the rest of the byte
// names which. An 8 asks for choice 4, the other instance's stage, and a 7 means object slot 3.
void listen(FuzzedDataProvider& input) {
    const auto on = input.ConsumeIntegral<std::uint8_t>();
    const char* type = pick(input, EVENT_TYPES);
    const velmora::native::Function listener = acting(action(input));
    if (on % 2 == 0) {
        const auto dispatcher = lastingDispatcher(on / 2);
        if (!dispatcher) return;
        dispatcher->addEventListener(type, listener);
        // Dispatcher, type and the very same listener are kept together, as a removal needs all
        // three. These dispatchers can live on after the world's objects are gone, and a listener
        // left on them would act during a later input.
        world().lastingListeners.push_back({dispatcher, type, listener});
        return;
    }
    if (const auto target = slotOf(world().objects, on / 2))
        target->addEventListener(type, listener);
}

// Sends an event by type alone, as a broadcast to a container's tree, or as an event object. A
// broadcast drawn for an object that is not a container takes the last way instead.
void dispatch(FuzzedDataProvider& input) {
    const auto target = object(input);
    const char* type = pick(input, EVENT_TYPES);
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
    static const char* const MOUSE[] = {velmora::native::events::MouseEvent::MOUSE_DOWN,
                                        velmora::native::events::MouseEvent::MOUSE_MOVE,
                                        velmora::native::events::MouseEvent::MOUSE_UP};
    static const char* const PHASES[] = {"hover", "began", "moved", "stationary", "ended"};
    const auto how = input.ConsumeIntegralInRange<int>(0, 4);
    // Positions run from -8 to 72, so on a stage of 64 by 64 some fall up to 8 pixels outside each
    // edge.
    const double x = input.ConsumeIntegralInRange<int>(-8, 72);
    const double y = input.ConsumeIntegralInRange<int>(-8, 72);
    const auto& nativeStage = instance().nativeStage();
    switch (how) {
        case 0:
            nativeStage->dispatchEvent(std::make_shared<velmora::native::events::MouseEvent>(
                MOUSE[input.ConsumeIntegralInRange<int>(0, 2)], true, false, x, y));
            break;
        case 1: {
            const int id = input.ConsumeIntegralInRange<int>(0, 3);
            // The phase does not depend on what the same id did before, so a touch may end without
            // having begun, or begin twice. Coordinates given to the processor directly may be NaN
            // or infinite, unlike those of the mouse events above.
            const char* phase = PHASES[input.ConsumeIntegralInRange<int>(0, 4)];
            const double globalX = fuzz::number(input);
            const double globalY = fuzz::number(input);
            if (const auto processor = instance().touchProcessor())
                processor->enqueue(id, phase, globalX, globalY);
            break;
        }
        case 2: {
            const auto keyCode = input.ConsumeIntegral<std::uint8_t>();
            nativeStage->dispatchEvent(std::make_shared<velmora::native::events::KeyboardEvent>(
                velmora::native::events::KeyboardEvent::KEY_DOWN, true, true, 'a', keyCode));
            break;
        }
        case 3:
            // The local copy keeps the processor alive through the call even if a listener
            // replaces it meanwhile. The direct calls in parts() leave that protection out on
            // purpose to cover the other style.
            if (const auto processor = instance().touchProcessor()) processor->cancelTouches();
            break;
        default:
            // The former processor is replaced whatever it was doing, possibly with touches still
            // in progress.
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
    // A filter disposal drawn for an object without a filter falls to the last branch and empties
    // a slot instead. A disposed object or filter stays where it is unless its own hook removes
    // it, so later calls meet it in that state.
    if (how == 0) {
        target->dispose();
    } else if (how == 1 && target->filter()) {
        target->filter()->dispose();
    } else {
        // The test's own drop of the slot.
        slotOf(world().objects, input.ConsumeIntegral<std::uint8_t>()).reset();
    }
}

void text(FuzzedDataProvider& input) {
    // Raw, as the owner of a field reaches it; its listeners may drop the slot.
    auto* field = dynamic_cast<TextField*>(object(input).get());
    const auto how = input.ConsumeIntegralInRange<int>(0, 11);
    if (!field) return;
    static const char* const AUTO_SIZES[] = {"none", "horizontal", "vertical", "bothDirections"};
    // Horizontal and vertical names share one table and either setter may get any of them, so
    // "top" can arrive as a horizontal alignment and has to be refused or tolerated.
    static const char* const ALIGNS[] = {"left", "center", "right", "top", "bottom", "middle"};
    switch (how) {
        case 0:
            field->setText(std::string(pick(input, TEXTS)));
            break;
        case 1:
            field->setFontName(pick(input, FONTS));
            break;
        case 2:
            field->setBorder(input.ConsumeBool());
            break;
        case 3:
            field->redraw();
            break;
        case 4:
            field->setAutoSize(pick(input, AUTO_SIZES));
            break;
        case 5:
            field->setFontSize(pick(input, FONT_SIZES));
            break;
        case 6:
            // The result is dropped, as only the measuring itself and what it sets off are of
            // interest.
            field->textBounds();
            break;
        case 7:
            if (input.ConsumeBool()) {
                // The sizes are bounded here, but setProperty can give the same field any width or
                // height at all.
                field->setWidth(input.ConsumeIntegralInRange<int>(0, 128));
            } else {
                field->setHeight(input.ConsumeIntegralInRange<int>(0, 64));
            }
            break;
        case 8:
            field->setIsHtmlText(input.ConsumeBool());
            break;
        case 9:
            field->setBatchable(input.ConsumeBool());
            break;
        case 10:
            field->setColor(input.ConsumeIntegral<std::uint32_t>());
            break;
        default: {
            const std::string align = pick(input, ALIGNS);
            if (input.ConsumeBool()) {
                field->setHAlign(align);
            } else {
                field->setVAlign(align);
            }
            break;
        }
    }
}

// The instance's setters, its context and its event loop, from the calls'
// side (user code reaches the same through act).
void instanceCall(FuzzedDataProvider& input) {
    Velmora& velmora = instance();
    const int how = input.ConsumeIntegralInRange<int>(0, 10);
    if (tracing()) std::fprintf(stderr, " [instance %d]", how);
    switch (how) {
        case 0:
            velmora.setSimulateMultitouch(input.ConsumeBool());
            break;
        case 1:
            velmora.setTouchProcessor(
                std::make_shared<velmora::events::TouchProcessor>(velmora.stage()));
            break;
        case 2:
            // The mask drops the top byte and keeps red, green and blue: 0xFF123456 becomes
            // 0x123456.
            velmora.stage()->setColor(input.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF);
            break;
        case 3:
            velmora.setViewPort(viewPort(input.ConsumeIntegral<std::uint8_t>()));
            break;
        case 4:
            velmora.setAntiAliasing(input.ConsumeIntegralInRange<std::int32_t>(0, 2));
            break;
        case 5:
            velmora.setEnableErrorChecking(input.ConsumeBool());
            break;
        case 6:
            if (world().lostContexts < MAX_LOST_CONTEXTS) {
                // Counted before the loss is simulated, so user code that runs during it already
                // finds the new count. The limit keeps one input from spending its time on
                // rebuilding contexts.
                ++world().lostContexts;
                velmora.stage3D()->simulateDeviceLoss();
            }
            break;
        case 7: {
            static constexpr double TURNS[] = {0, 1, 16, 100};
            // The loop runs on a manual clock, so time moves only when it is told to. Work waiting
            // for a later turn, such as the answer to a context request, can arrive here between
            // two calls.
            velmora::native::utils::EventLoop::advance(pick(input, TURNS));
            break;
        }
        case 8: {
            // The check has to live around the whole frame, so it is a named local whose scope
            // ends with this case.
            const FrameOfCalls check(sharedInstance());
            velmora.nextFrame();
            break;
        }
        case 9:
            velmora.dispose();
            break;
        default:
            velmora.setSupportHighResolutions(input.ConsumeBool());
            break;
    }
}

// A root class for the other instance: none, a plain sprite, or one whose
// constructor acts first.
std::shared_ptr<velmora::native::Class> rootClass(FuzzedDataProvider& input) {
    const auto how = input.ConsumeIntegralInRange<int>(0, 2);
    // Decoded even when no class is returned, so the choice of root does not shift the input
    // behind it.
    const Action onConstruct = action(input);
    if (how == 0) return nullptr;
    if (how == 1) {
        return std::make_shared<velmora::native::Class>("fuzz::OtherRoot",
                                                        [] { return std::make_shared<Sprite>(); });
    }
    // The function runs when the class is instantiated, which is after this one has returned;
    // hence the action is captured by value. It acts before the root exists, so the instance may
    // already be disposed when its root is made. The root itself has no further hooks.
    return std::make_shared<velmora::native::Class>("fuzz::HostileRoot", [onConstruct] {
        act(onConstruct);
        auto root = std::make_shared<Hostile<Sprite>>(Action{}, Action{}, false);
        // Made for an instance that its constructor disposed: see otherCall.
        if (world().other && isDisposed(world().other)) world().rootOfDisposed = root;
        return root;
    });
}

// Nothing joins the stage of a disposed instance: not a root made for it
// after its disposal.
void checkNoRootJoined(const std::shared_ptr<Velmora>& velmora,
                       const std::shared_ptr<DisplayObject>& root) {
    // Only a root made after the disposal may be passed in. One that joined while the instance was
    // alive may still have the stage as its parent, and would be reported wrongly.
    if (root && isDisposed(velmora) && root->parent() == velmora->stage().get())
        fault("a root made for a disposed instance joined its stage");
}

// The other instance: made anew (with a root class), framed (checked against
// its own tree), given a root class, disposed and called on after that.
void otherCall(FuzzedDataProvider& input) {
    const int how = input.ConsumeIntegralInRange<int>(0, 6);
    if (tracing()) std::fprintf(stderr, " [other %d]", how);
    if (how == 0) {
        // The root's constructor may dispose the instance that is being made. It then records the
        // root it returns, and the check looks at that one; the lock gives null when there was
        // none or it is gone.
        if (const auto made = makeOther(rootClass(input)))
            checkNoRootJoined(made, world().rootOfDisposed.lock());
        return;
    }
    // Held for the call, as a user holds an instance it made.
    const auto other = world().other;
    if (!other) return;
    if (how == 1) {
        render(other);  // checked against its own tree
    } else if (how == 3) {
        // This has to be read before the call, which may change both halves. If the instance was
        // disposed and had no root, any root it has afterwards was made too late and is the one to
        // check; otherwise only a root recorded by the hostile constructor counts.
        const bool rootlessAndDisposed = !other->root() && isDisposed(other);
        other->setRootClass(rootClass(input));
        checkNoRootJoined(other,
                          rootlessAndDisposed ? other->root() : world().rootOfDisposed.lock());
    } else if (how == 4) {
        other->dispose();
    } else if (how == 6) {
        other->setSimulateMultitouch(input.ConsumeBool());
    } else {
        // A frame of its loop, or an advance only.
        const FrameOfCalls check(other);
        // Only 2 and 5 arrive here: 2 runs a whole frame, 5 only advances by a bounded step.
        how == 2 ? other->nextFrame() : other->advanceTime(step(input));
    }
}

// Direct calls on the parts that an instance hands out, through the getters
// as a user writes them (velmora->touchProcessor()->...): listeners that the
// call reaches may replace or dispose them meanwhile.
void parts(FuzzedDataProvider& input) {
    // A reference without a share, as are the results of the getters below. Each call goes through
    // the getter again, and no local copy keeps the part alive while its listeners run.
    Velmora& velmora = instanceFor(input.ConsumeBool());
    const int how = input.ConsumeIntegralInRange<int>(0, 7);
    if (tracing()) std::fprintf(stderr, " [part %d]", how);
    if (how < 4) {
        // An instance can be without a touch processor, and the four choices below 4 all need one.
        if (!velmora.touchProcessor()) return;
        if (how == 0) {
            velmora.touchProcessor()->setSimulateMultitouch(input.ConsumeBool());
        } else if (how == 1) {
            velmora.touchProcessor()->dispose();
        } else if (how == 2) {
            velmora.touchProcessor()->advanceTime(step(input));
        } else {
            velmora.touchProcessor()->cancelTouches();
        }
    } else if (how == 4) {
        velmora.juggler()->advanceTime(step(input));
    } else if (how == 5) {
        velmora.juggler()->purge();
    } else if (const auto& stage = velmora.stage(); stage && how == 6) {
        // The stage named in the condition stays in scope for the branch after this one, which
        // handles the last choice, 7.
        stage->advanceTime(step(input));
    } else if (stage) {
        // Drawn through the current instance, as a frame of it.
        const FrameOfCalls check(Velmora::current());
        stage->drawToBitmapData();
    }
}

// Bounds of an object or container, as a layout asks for them.
void measureCall(FuzzedDataProvider& input) {
    const bool ofContainer = input.ConsumeBool();
    const auto how = input.ConsumeIntegral<std::uint8_t>();
    // Held for the call, as a layout holds what it measures; what the
    // measuring runs may still take its children out and drop them.
    const std::shared_ptr<DisplayObject> target =
        ofContainer ? std::shared_ptr<DisplayObject>(container(input)) : object(input);
    // The target is null when the slot was empty, so measure has to accept that. The byte is
    // handed on undecoded.
    measure(target, how);
}

}  // namespace

// Makes one call. An Error raised inside is not caught here, so it skips the rest of the call and
// reaches the caller. The numbers are part of the input format: inserting or renumbering a case
// changes what every saved input does.
void call(FuzzedDataProvider& input) {
    const int which = input.ConsumeIntegralInRange<int>(0, 27);
    // Written before the call and without a line break, so the helper's own choice follows on the
    // same line, as in "call 0 [made 3]", and a crash leaves the last call visible.
    if (tracing()) std::fprintf(stderr, "call %d", which);
    switch (which) {
        case 0:
        case 1:
            // Creating and adding have two numbers each and so come up twice as often as the
            // others, which keeps the slots and the tree filled. An exhausted input draws 0 and
            // creates too.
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
        case 17: {
            // A frame: advance, render or both.
            const auto how = input.ConsumeIntegralInRange<int>(0, 3);
            // The four choices are advance only (0), render only (1), advance and then render (2),
            // and an event in place of a frame (3).
            if (how == 3) {
                dispatch(input);
                break;
            }
            if (how != 1) {
                // The inner block ends this check before the rendering below starts.
                const FrameOfCalls check(sharedInstance());
                instance().advanceTime(step(input));
            }
            if (how != 0) render(sharedInstance());
            break;
        }
        case 18:
            reach(input);
            break;
        case 19:
            text(input);
            break;
        case 20:
            restorable(input);
            break;
        case 21:
            instanceCall(input);
            break;
        case 22:
            hostCall(input);
            break;
        case 23:
            otherCall(input);
            break;
        case 24:
            parts(input);
            break;
        case 25:
            measureCall(input);
            break;
        case 26:
            nestedFrame(input);
            break;
        default:
            nestedRun(input);
            break;
    }
}

}  // namespace api_sequence
