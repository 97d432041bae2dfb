// Animates numeric properties of an object over a span of time. Each advance
// works out how far through its cycle the tween is, maps that ratio through
// its transition, and writes every animated property between its start value
// (read from the target at the first advance past the delay) and its end
// value. A tween can wait, repeat (0 = forever), pause between repeats, run
// every second cycle backwards, round to whole numbers, and call callbacks on
// start, update, repeat and completion. A "#" hint after a name interpolates
// the property as an angle ("rad", "deg"); any name containing "color" or
// "Color" is interpolated per colour channel. Names are looked up in
// PropertyRegistry. When its last cycle ends, the tween dispatches
// "removeFromJuggler" and then calls onComplete.
//
//   using namespace velmora;
//   auto tween = std::make_shared<Tween>(quad, 2.0, Transitions::EASE_OUT);
//   tween->moveTo(100, 50);
//   tween->animate("rotation#deg", 90);
//   tween->setOnComplete(native::Function::of([] { ... }));
//   juggler->add(tween);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/animation/IAnimatable.h"
#include "velmora/animation/JugglerDispatcher.h"
#include "velmora/animation/PropertyAccessor.h"
#include "velmora/animation/Transitions.h"
#include "velmora/native/Value.h"

namespace velmora::animation {

class Tween : public JugglerDispatcher, public IAnimatable {
public:
    using Target = std::shared_ptr<native::Object>;

    // `transition` is a transition name or a transition function.
    Tween(Target target, double time, const native::Value& transition = Transitions::LINEAR);
    std::string qualifiedClassName() const override { return "velmora.animation::Tween"; }

    // The state of a new tween for this target: no callbacks, no delay, one
    // cycle, no properties; a time below 0.0001 s (or NaN) becomes 0.0001 s.
    // ArgumentError "Transition must be either a string or a function" for
    // another kind of transition (the properties then stay as they were).
    virtual Tween& reset(Target target, double time,
                         const native::Value& transition = Transitions::LINEAR);

    // Adds a property, its name optionally followed by "#" and a hint. Nothing
    // happens without a target; ArgumentError "Invalid property: " + property
    // when the target's class has no property of that name.
    virtual void animate(std::string_view property, double endValue);
    virtual void scaleTo(double factor);
    virtual void moveTo(double x, double y);
    virtual void fadeTo(double alpha);
    // `type` is the angle hint: "rad" or "deg".
    virtual void rotateTo(double angle, std::string_view type = "rad");

    // Advances by `time` seconds; time beyond the end of a cycle flows into
    // the next ones within the same call. Without onUpdate and onRepeat, whole
    // cycles pass at once (only the last is written); with them, at most
    // MAX_CYCLES_PER_ADVANCE cycles end, and the time beyond is dropped. When
    // a callback, the transition or a setter raises on the step that ends a
    // cycle, the cycle still ends before the error goes on. A time that is not
    // finite is ignored.
    void advanceTime(double time) override;

    // The end value given for a property name without hint; ArgumentError
    // "The property '<name>' is not animated" otherwise.
    virtual double getEndValue(std::string_view property) const;

    // The current time has reached the duration and the repeat count is 1.
    virtual bool isComplete() const;
    virtual const Target& target() const { return mTarget; }
    // A registered name, or "custom" after a function was set.
    virtual const std::string& transition() const { return mTransitionName; }
    // ArgumentError "Invalid transiton: " + name for a name that nothing is
    // registered under; the tween then has the name and no function.
    virtual void setTransition(std::string_view name);
    virtual const native::Function& transitionFunc() const { return mTransitionFunc; }
    // Any function, null included (advancing then raises the null-reference error).
    virtual void setTransitionFunc(const native::Function& func);
    virtual double totalTime() const { return mTotalTime; }
    virtual double currentTime() const { return mCurrentTime; }
    virtual double progress() const { return mProgress; }
    virtual double delay() const { return mDelay; }
    // Shifts the current time by the difference, so that the delay is the time
    // that must pass before the current time becomes positive.
    virtual void setDelay(double value);
    // 1 = this cycle is the last, 0 = forever, n > 1 = n cycles; below 0 ends
    // after the current cycle without ever counting as complete.
    virtual std::int32_t repeatCount() const { return mRepeatCount; }
    virtual void setRepeatCount(std::int32_t value) { mRepeatCount = value; }
    virtual double repeatDelay() const { return mRepeatDelay; }
    virtual void setRepeatDelay(double value) { mRepeatDelay = value; }
    virtual bool reverse() const { return mReverse; }
    virtual void setReverse(bool value) { mReverse = value; }
    virtual bool roundToInt() const { return mRoundToInt; }
    virtual void setRoundToInt(bool value) { mRoundToInt = value; }
    virtual const native::Function& onStart() const { return mOnStart; }
    virtual void setOnStart(const native::Function& value) { mOnStart = value; }
    virtual const native::Function& onUpdate() const { return mOnUpdate; }
    virtual void setOnUpdate(const native::Function& value) { mOnUpdate = value; }
    virtual const native::Function& onRepeat() const { return mOnRepeat; }
    virtual void setOnRepeat(const native::Function& value) { mOnRepeat = value; }
    virtual const native::Function& onComplete() const { return mOnComplete; }
    virtual void setOnComplete(const native::Function& value) { mOnComplete = value; }
    virtual const native::Value::ArrayRef& onStartArgs() const { return mOnStartArgs; }
    virtual void setOnStartArgs(const native::Value::ArrayRef& value) { mOnStartArgs = value; }
    virtual const native::Value::ArrayRef& onUpdateArgs() const { return mOnUpdateArgs; }
    virtual void setOnUpdateArgs(const native::Value::ArrayRef& value) { mOnUpdateArgs = value; }
    virtual const native::Value::ArrayRef& onRepeatArgs() const { return mOnRepeatArgs; }
    virtual void setOnRepeatArgs(const native::Value::ArrayRef& value) { mOnRepeatArgs = value; }
    virtual const native::Value::ArrayRef& onCompleteArgs() const { return mOnCompleteArgs; }
    virtual void setOnCompleteArgs(const native::Value::ArrayRef& value) {
        mOnCompleteArgs = value;
    }
    // The tween that a juggler adds when this one completes; held strongly.
    virtual const std::shared_ptr<Tween>& nextTween() const { return mNextTween; }
    virtual void setNextTween(const std::shared_ptr<Tween>& value) { mNextTween = value; }

    // For jugglers: assigns a value to the settable member of that name
    // (transition, transitionFunc, delay, repeatCount, repeatDelay, reverse,
    // roundToInt, the four callbacks and their argument arrays, nextTween) and
    // returns true; false for a name that is no member of a tween. A read-only
    // member or an operation raises ArgumentError "Cannot set Tween member: "
    // + name; a value of the wrong kind for a function, array or tween raises
    // the host's type-coercion error.
    virtual bool setMember(std::string_view name, const native::Value& value);

    // "rgb" for any name that contains "color" or "Color"; else the text after
    // the first "#", or null without one.
    static native::NullableString getPropertyHint(std::string_view property);
    // The name before the first "#".
    static std::string getPropertyName(std::string_view property);

    // For jugglers: a tween from the pool, reset, or a new one.
    static std::shared_ptr<Tween> fromPool(Target target, double time,
                                           const native::Value& transition = Transitions::LINEAR);
    // For jugglers: clears the callbacks, their arrays, the target and the
    // transition function, drops every listener and keeps the tween for
    // reuse (once, however often it is given back). Null raises the
    // null-reference error.
    static void toPool(const std::shared_ptr<Tween>& tween);
    void leavePool() override;

private:
    enum class Update : std::uint8_t { Standard, Rgb, Rad, Deg };
    struct Animated {
        std::shared_ptr<const PropertyAccessor> property;
        double startValue;
        double endValue;
        Update update;
    };

    static Update getUpdateFuncFromProperty(std::string_view property);
    double transitionValue(double ratio) const;
    void updateProperty(native::Object& target, std::size_t index);
    void updateStandard(native::Object& target, const PropertyAccessor& property, double start,
                        double end);
    void updateRgb(native::Object& target, const PropertyAccessor& property, double start,
                   double end);
    void updateAngle(double halfTurn, native::Object& target, const PropertyAccessor& property,
                     double start, double end);
    // The work of one step at the current time: onStart on the first, the
    // properties, onUpdate.
    void runStep();
    // Called at the start of a cycle with the time left: passes all but the
    // last of the whole cycles in it at once (counted, parity kept, nothing
    // written or called), as many rounds of the loop would end, and returns
    // the time that remains for the loop.
    double passWholeCycles(double time);
    // Repeats (returning true), or completes with the event and onComplete.
    bool finishCycle();

    Target mTarget;
    native::Function mTransitionFunc;
    // The same transition as a plain function for the standard ones, else null.
    Transitions::Direct mTransitionDirect = nullptr;
    std::string mTransitionName;
    std::vector<Animated> mProperties;
    native::Function mOnStart, mOnUpdate, mOnRepeat, mOnComplete;
    native::Value::ArrayRef mOnStartArgs, mOnUpdateArgs, mOnRepeatArgs, mOnCompleteArgs;
    double mTotalTime = 0.0001;
    double mCurrentTime = 0;
    double mProgress = 0;
    double mDelay = 0;
    bool mRoundToInt = false;
    std::shared_ptr<Tween> mNextTween;
    std::int32_t mRepeatCount = 1;
    double mRepeatDelay = 0;
    bool mReverse = false;
    std::int32_t mCurrentCycle = -1;
    // The delay was lowered so far that the current time passed the end of a
    // cycle that has not been finished yet.
    bool mCycleEndPending = false;
};

}  // namespace velmora::animation
