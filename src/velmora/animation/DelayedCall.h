// Calls a function with a fixed argument array once a delay has passed, or
// repeatedly at that interval (a repeat count of 0 repeats forever). Time is
// measured only by advanceTime, so it runs on the frame clock of its juggler.
// Before its last call it dispatches "removeFromJuggler", so the juggler has
// dropped it by the time the function runs.
//
//   using namespace velmora;
//   auto call = std::make_shared<DelayedCall>(native::Function::of([] { ... }), 1.5);
//   call->setRepeatCount(3);
//   juggler->add(call);      // three calls, 1.5 s apart
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/animation/IAnimatable.h"
#include "velmora/animation/JugglerDispatcher.h"
#include "velmora/native/Value.h"

namespace velmora::animation {

class DelayedCall : public JugglerDispatcher, public IAnimatable {
public:
    // A delay below 0.0001 s (or NaN) becomes 0.0001 s. The array is kept, not
    // copied: changes to it before a call take effect.
    DelayedCall(native::Function call, double delay, native::Value::ArrayRef args = nullptr);
    std::string qualifiedClassName() const override { return "velmora.animation::DelayedCall"; }

    // Starts anew: current time 0, the interval, the call, its arguments, one call.
    virtual DelayedCall& reset(native::Function call, double delay,
                               native::Value::ArrayRef args = nullptr);
    // Makes every call that falls due within `time`, up to
    // MAX_CYCLES_PER_ADVANCE; time beyond the last call, or beyond that many,
    // is dropped. A call that raises still counts, and the next interval
    // begins. A time that is not finite is ignored.
    void advanceTime(double time) override;
    // Advances by exactly the time left in the current interval.
    virtual void complete();
    virtual bool isComplete() const;
    virtual double totalTime() const { return mTotalTime; }
    virtual double currentTime() const { return mCurrentTime; }
    // 1 = the next call is the last, 0 = forever, n > 1 = n calls; below 0 the
    // next call is the last, without ever counting as complete.
    virtual std::int32_t repeatCount() const { return mRepeatCount; }
    virtual void setRepeatCount(std::int32_t value) { mRepeatCount = value; }

    // For jugglers: a delayed call from the pool, reset, or a new one.
    static std::shared_ptr<DelayedCall> fromPool(native::Function call, double delay,
                                                 native::Value::ArrayRef args = nullptr);
    // For jugglers: clears the call and its arguments, drops every listener and
    // keeps it for reuse (once, however often it is given back). Null raises
    // the null-reference error.
    static void toPool(const std::shared_ptr<DelayedCall>& delayedCall);
    void leavePool() override;

private:
    double mCurrentTime = 0;
    double mTotalTime = 0.0001;
    native::Function mCall;
    native::Value::ArrayRef mArgs;
    std::int32_t mRepeatCount = 1;
};

}  // namespace velmora::animation
