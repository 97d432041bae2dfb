// The user code that api_sequence_fuzz plays: every piece of code that the
// framework runs on the user's behalf (listeners, an overridden render or
// dispose, a sort's compare, a drawing block, a tween's or delayed call's
// callback, a filter's set-up and passes, a texture's restore, an object
// that drives its own juggler) does what the input says through act(): nothing,
// raise a native::Error, drop or dispose an object of the world (the one at
// work included), begin a frame, an advance or an event-loop turn from inside
// the one running, lose the context, dispose the instance, call the instance's
// setters, or call back into a text field or an object's own juggler.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "native/Function.h"
#include "native/geom/Rectangle.h"
#include "velmora/animation/IAnimatable.h"
#include "velmora/animation/Juggler.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/Sprite.h"
#include "velmora/filters/FragmentFilter.h"

namespace api_sequence {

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
        // From here on each kind but the last two disturbs a frame's check.
        RENDER,
        NEXT_FRAME,
        ADVANCE,
        EVENT_LOOP_TURN,
        LOSE_CONTEXT,
        DISPOSE_INSTANCE,
        SET_MULTITOUCH,
        SET_STAGE_COLOR,
        SET_VIEWPORT,
        SWITCH_FONT,
        REDRAW_TEXT,
        TOGGLE_BORDER,
        DRIVE_OWN_JUGGLER,
        DISPOSE_TEXTURE,
        CLEAR_RESTORE,
        KINDS
    };
    std::uint8_t kind = NOTHING;
    std::uint8_t slot = 0;
};

// Runs the action, when the world is armed and user code is not nested too deep.
void act(Action action);
// The next action of the input: about a fifth of the code behaves.
Action action(FuzzedDataProvider& input);
native::Function acting(Action a);
// Out of the instance's juggler and the world's.
void dropAnimatable(const std::shared_ptr<velmora::animation::IAnimatable>& animatable);

// The viewports that user code and the calls set, by index: the whole stage
// first, then smaller, shifted, empty and absurd ones.
std::shared_ptr<native::geom::Rectangle> viewPort(std::uint8_t pick);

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

    void render(velmora::core::RenderSupport& support, double parentAlpha) override {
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

// Copies its input, on the standard programs; its set-up (on creation and on
// every new context) and every pass act.
class HostileFilter : public velmora::filters::FragmentFilter {
public:
    HostileFilter(std::int32_t numPasses, double resolution, Action onCreate, Action onPass)
        : FragmentFilter(numPasses, resolution), mOnCreate(onCreate), mOnPass(onPass) {}

protected:
    void createPrograms() override;
    void activate(std::int32_t, Context3D& context, velmora::textures::Texture&) override;

private:
    std::shared_ptr<Program3D> mProgram;
    Action mOnCreate;
    Action mOnPass;
};

// A sprite that owns its juggler, as an animated game object does, and
// tweens itself on it: its juggler's tweens hold it, so a drop of its last
// outside owner leaves it to them. It drives the juggler (advance, purge,
// or remove the tweens of itself) when it is advanced as an animatable, on
// its "enterFrame" and when user code asks, as its last step each time.
class SelfAnimated : public Hostile<velmora::display::Sprite>,
                     public velmora::animation::IAnimatable {
public:
    enum Drive : std::uint8_t { ADVANCE, PURGE, REMOVE_OWN_TWEENS, DRIVES };

    SelfAnimated(Action onRender, Action onDispose, bool first, std::uint8_t drive,
                 bool onEnterFrame);

    void advanceTime(double time) override;
    void drive(std::uint8_t how, double time);
    velmora::animation::Juggler& juggler() { return *mJuggler; }
    const std::shared_ptr<velmora::animation::Juggler>& ownJuggler() const { return mJuggler; }

private:
    void onEnterFrame();

    std::shared_ptr<velmora::animation::Juggler> mJuggler;
    std::uint8_t mDrive;
};

}  // namespace api_sequence
