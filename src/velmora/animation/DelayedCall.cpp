#include "velmora/animation/DelayedCall.h"

#include <cmath>
#include <vector>

#include "velmora/animation/Pool.h"
#include "velmora/animation/callWithArgs.h"
#include "velmora/animation/maxCyclesPerAdvance.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/utils/AllSteps.h"

namespace velmora::animation {

namespace {

constexpr double MIN_TIME = 0.0001;

Pool<DelayedCall>& delayedCallPool() {
    static native::Lasting<Pool<DelayedCall>> pool;
    static const bool registered = native::ClassState::addResetHook([] { pool->clear(); });
    (void)registered;
    return *pool;
}

}  // namespace

DelayedCall::DelayedCall(native::Function call, double delay, native::Value::ArrayRef args) {
    DelayedCall::reset(std::move(call), delay, std::move(args));
}

DelayedCall& DelayedCall::reset(native::Function call, double delay, native::Value::ArrayRef args) {
    mCurrentTime = 0;
    // NaN compares false, so it becomes the minimum as well.
    mTotalTime = delay > MIN_TIME ? delay : MIN_TIME;
    mCall = std::move(call);
    mArgs = std::move(args);
    mRepeatCount = 1;
    return *this;
}

void DelayedCall::advanceTime(double time) {
    if (!std::isfinite(time)) return;
    // The call may drop the last other reference to this object.
    const auto self = weak_from_this().lock();
    // Every interval that fits into the time makes one call, in rounds of a
    // loop, up to the limit per advance. Two rounds in a row whose leftover
    // time is no smaller than their time (a time so large that an interval
    // vanishes in its rounding) end it.
    bool previousRoundKeptTime = false;
    for (int calls = 1;; ++calls) {
        const double previousTime = mCurrentTime;
        const double sum = previousTime + time;
        mCurrentTime = sum > mTotalTime ? mTotalTime : sum;
        if (!(previousTime < mTotalTime && mCurrentTime >= mTotalTime)) return;

        // Read before anything runs: the event's listeners may pool this object.
        const native::Function call = mCall;
        const native::Value::ArrayRef args = mArgs;
        if (mRepeatCount != 0 && mRepeatCount <= 1) {
            // A "removeFromJuggler" listener that raises does not cost the
            // object its last call.
            utils::AllSteps steps;
            steps.run([this] { dispatchEventWith(events::Event::REMOVE_FROM_JUGGLER); });
            steps.run([&] { callWithArgs(call, args); });
            steps.finish();
            return;
        }
        {
            // The call counts and the next interval begins, also when it raises.
            const auto next = native::utils::ScopeGuard([this] {
                if (mRepeatCount > 0) --mRepeatCount;
                mCurrentTime = 0;
            });
            callWithArgs(call, args);
        }
        if (calls == MAX_CYCLES_PER_ADVANCE) return;
        const double carryOverTime = sum - mTotalTime;
        const bool keptTime = !(carryOverTime < time);
        if (keptTime && previousRoundKeptTime) return;
        previousRoundKeptTime = keptTime;
        time = carryOverTime;
    }
}

void DelayedCall::complete() {
    const double restTime = mTotalTime - mCurrentTime;
    if (restTime > 0) advanceTime(restTime);
}

bool DelayedCall::isComplete() const {
    return mRepeatCount == 1 && mCurrentTime >= mTotalTime;
}

std::shared_ptr<DelayedCall> DelayedCall::fromPool(native::Function call, double delay,
                                                   native::Value::ArrayRef args) {
    std::shared_ptr<DelayedCall> delayedCall = delayedCallPool().take();
    if (!delayedCall) {
        return std::make_shared<DelayedCall>(std::move(call), delay, std::move(args));
    }
    delayedCall->reset(std::move(call), delay, std::move(args));
    return delayedCall;
}

void DelayedCall::toPool(const std::shared_ptr<DelayedCall>& delayedCall) {
    if (!delayedCall) throw native::TypeError::nullReference();
    delayedCall->mCall = nullptr;
    delayedCall->mArgs = nullptr;
    delayedCall->removeEventListeners();
    delayedCallPool().give(delayedCall);
}

void DelayedCall::leavePool() {
    delayedCallPool().leave(*this);
}

}  // namespace velmora::animation
