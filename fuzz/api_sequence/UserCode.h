// The user code that api_sequence_fuzz plays: every piece of code that the
// framework runs on the user's behalf (listeners, an overridden render or
// dispose, a sort's compare, a drawing block, a tween's or delayed call's
// callback, a filter's set-up and passes, a texture's restore, an object
// that drives its own juggler, a text field's formatText hook, a panel's
// items, a root's constructor, a host bitmap filter or text layout) does what
// the input says through act(): nothing, raise a velmora::native::Error, drop, dispose
// or take out of its container an object of the world (the one at work
// included), measure one, begin a frame, an advance or an event-loop turn from
// inside the one running (of the instance or of the other one), run a nested
// instance's code by one of its routes (Nested.h) and maybe raise after it,
// make an instance and maybe dispose it, lose the context, dispose
// either instance, call the instance's setters, call back
// into a text field or an object's own juggler, or draw and change host text
// fields.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "velmora/animation/IAnimatable.h"
#include "velmora/animation/Juggler.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/Sprite.h"
#include "velmora/events/Event.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/native/Function.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/text/TextField.h"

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
        // From here on to DISPOSE_TEXTURE each kind disturbs a frame's check
        // (see disturbs()).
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
        // A frame of the other instance (World.h), nested in one of the
        // instance's or the other way round: it leaves the running frame
        // right, so it disturbs no check.
        OTHER_FRAME,
        DISPOSE_OTHER,
        MEASURE,
        REMOVE_FROM_PARENT,
        HOST_DRAW,
        HOST_SET_TEXT,
        HOST_SET_FILTERS,
        // A route of one of the nested instances (Nested.h): its code runs
        // inside the running code, and may deliver what the instance's
        // layer owes, so it disturbs a frame's check.
        NESTED,
        // An instance made inside the running code (up to MAX_MADE per
        // input), as the slot says: on a native stage of its own or sharing
        // the instance's, kept until the input ends or disposed at once;
        // then the code goes on or raises.
        MAKE_INSTANCE,
        // A nested instance's route, after which the running code raises.
        NESTED_AND_RAISE,
        KINDS
    };
    std::uint8_t kind = NOTHING;
    std::uint8_t slot = 0;
};

// Whether the kind may change what a running frame draws, past what its check
// can foresee.
bool disturbs(std::uint8_t kind);
// Runs the action, when the world is armed and user code is not nested too deep.
void act(Action action);
// The next action of the input: about an eighth of the code behaves.
Action action(FuzzedDataProvider& input);
velmora::native::Function acting(Action a);
// Measures the object as the choice says: a text field's text bounds (any
// other object's own bounds), its bounds on the stage, or its container's.
void measure(const std::shared_ptr<velmora::display::DisplayObject>& object, std::uint8_t how);
// Out of the instance's juggler and the world's.
void dropAnimatable(const std::shared_ptr<velmora::animation::IAnimatable>& animatable);

// The viewports that user code and the calls set, by index: the whole stage
// first, then smaller, shifted, empty and absurd ones.
std::shared_ptr<velmora::native::geom::Rectangle> viewPort(std::uint8_t pick);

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

// A text field whose formatText hook acts, with the host filters given. A
// hook that measures another field finds the host field it was given as it
// was: the other field's text is not laid out on it.
class HostileText : public Hostile<velmora::text::TextField> {
public:
    template <class... A>
    HostileText(Action onRender, Action onDispose, bool first, Action onFormat, A&&... args)
        : Hostile(onRender, onDispose, first, std::forward<A>(args)...), mOnFormat(onFormat) {}

protected:
    void formatText(velmora::native::text::TextField& textField,
                    velmora::native::text::TextFormat&) override;

private:
    Action mOnFormat;
};

// An item of a user's panel, as a list's row is: made by its panel and held by
// nothing else. When added it takes its parent's raw pointer and listens to
// it; it stops when removed and, if it is still listening, in its destructor,
// through that pointer. The destructor also looks at its children and at the
// parent that holds it. Items nest: an item is the panel of its own items.
// Untouchable, so that no touch holds one past its panel. An input's trees
// stay far shallower than the nesting past which containers are released
// after their parent.
class PanelItem : public velmora::display::Sprite {
public:
    PanelItem(const char* panelEvent, Action onPanelEvent);
    ~PanelItem() override;

private:
    void onAdded(std::shared_ptr<velmora::events::Event> event);
    void onRemoved(std::shared_ptr<velmora::events::Event> event);
    void unhook();

    velmora::display::DisplayObjectContainer* mPanel = nullptr;
    const char* mPanelEvent;
    velmora::native::Function mListener;
};

// The panel a user keeps: a sprite with its items (see makePanel) that, in
// its destructor, looks at them and at the parent that holds it.
class Panel : public Hostile<velmora::display::Sprite> {
public:
    using Hostile::Hostile;
    ~Panel() override;
};

// A panel with `items` items, each with as many of its own below it down to
// `depth` levels; every item listens to its panel for itemEvent.
std::shared_ptr<Panel> makePanel(Action onRender, Action onDispose, bool first,
                                 const char* itemEvent, Action onItemEvent, int items, int depth);

// A child that names another parent, met in a destructor: a fault.
void lookAtChildren(velmora::display::DisplayObjectContainer& container);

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
