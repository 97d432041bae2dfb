#include "velmora/animation/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "velmora/animation/Pool.h"
#include "velmora/animation/PropertyRegistry.h"
#include "velmora/animation/callWithArgs.h"
#include "velmora/animation/maxCyclesPerAdvance.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/Log.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/utils/AllSteps.h"
#include "velmora/utils/quietly.h"

namespace velmora::animation {

namespace {

constexpr double MIN_TIME = 0.0001;
constexpr char HINT_MARKER = '#';

// The shorter-way loop of angle tweens runs as written only for differences up
// to this many half turns, and for at most this many steps; beyond that (huge
// values, where a step of one turn may not even change the value) the end is
// placed by an exact remainder instead.
constexpr int ANGLE_LOOP_LIMIT = 64;

Pool<Tween>& tweenPool() {
    static native::Lasting<Pool<Tween>> pool;
    static const bool registered = native::ClassState::addResetHook([] { pool->clear(); });
    (void)registered;
    return *pool;
}

std::string_view nameOf(std::string_view property) {
    return property.substr(0, property.find(HINT_MARKER));
}

// Math.round of the host: halves go up, towards positive infinity.
double roundHalfUp(double value) {
    const double down = std::floor(value);
    return value - down >= 0.5 ? down + 1.0 : down;
}

// The cycle counter runs through 0 … 2^31 − 1 and wraps to 0, not into the
// negative "not started" range; parity stays.
constexpr int CYCLE_RANGE_BITS = 31;

std::int32_t nextCycle(std::int32_t cycle) {
    return cycle == std::numeric_limits<std::int32_t>::max() ? 0 : cycle + 1;
}

native::Function functionValue(const native::Value& value) {
    if (value.isNull()) return native::Function();
    if (value.kind() != native::Value::Kind::Function) {
        throw native::TypeError::coercionFailed(value, "Function");
    }
    return value.asFunction();
}

native::Value::ArrayRef arrayValue(const native::Value& value) {
    if (value.isNull()) return nullptr;
    if (value.kind() != native::Value::Kind::Array) {
        throw native::TypeError::coercionFailed(value, "Array");
    }
    return value.asArray();
}

}  // namespace

Tween::Tween(Target target, double time, const native::Value& transition) {
    Tween::reset(std::move(target), time, transition);
}

Tween& Tween::reset(Target target, double time, const native::Value& transition) {
    mTarget = std::move(target);
    mCurrentTime = 0;
    // NaN compares false, so it becomes the minimum as well.
    mTotalTime = time > MIN_TIME ? time : MIN_TIME;
    mProgress = mDelay = mRepeatDelay = 0;
    mOnStart = mOnUpdate = mOnRepeat = mOnComplete = nullptr;
    mOnStartArgs = mOnUpdateArgs = mOnRepeatArgs = mOnCompleteArgs = nullptr;
    mReverse = mRoundToInt = false;
    mRepeatCount = 1;
    mCurrentCycle = -1;
    mNextTween = nullptr;
    mCycleEndPending = false;

    if (const std::string* name = transition.asString()) {
        setTransition(*name);
    } else if (transition.kind() == native::Value::Kind::Function) {
        setTransitionFunc(transition.asFunction());
    } else {
        throw native::ArgumentError("Transition must be either a string or a function");
    }
    mProperties.clear();  // keeps its capacity for the next use
    return *this;
}

void Tween::animate(std::string_view property, double endValue) {
    if (!mTarget) return;
    auto accessor = PropertyRegistry::find(*mTarget, nameOf(property));
    if (!accessor) throw native::ArgumentError("Invalid property: " + std::string(property));
    const Update update = getUpdateFuncFromProperty(property);
    mProperties.push_back(
        {std::move(accessor), std::numeric_limits<double>::quiet_NaN(), endValue, update});
}

void Tween::scaleTo(double factor) {
    animate("scaleX", factor);
    animate("scaleY", factor);
}

void Tween::moveTo(double x, double y) {
    animate("x", x);
    animate("y", y);
}

void Tween::fadeTo(double alpha) {
    animate("alpha", alpha);
}

void Tween::rotateTo(double angle, std::string_view type) {
    std::string property = "rotation#";
    property += type;
    animate(property, angle);
}

Tween::Update Tween::getUpdateFuncFromProperty(std::string_view property) {
    const auto hint = getPropertyHint(property);
    if (!hint) return Update::Standard;
    if (*hint == "rgb") return Update::Rgb;
    if (*hint == "rad") return Update::Rad;
    if (*hint == "deg") return Update::Deg;
    native::trace("[Velmora] Ignoring unknown property hint:", *hint);
    return Update::Standard;
}

native::NullableString Tween::getPropertyHint(std::string_view property) {
    // Every colour is interpolated per channel, whatever hint it carries.
    if (property.find("color") != std::string_view::npos ||
        property.find("Color") != std::string_view::npos)
        return "rgb";
    const auto marker = property.find(HINT_MARKER);
    if (marker == std::string_view::npos) return std::nullopt;
    return std::string(property.substr(marker + 1));
}

std::string Tween::getPropertyName(std::string_view property) {
    return std::string(nameOf(property));
}

double Tween::transitionValue(double ratio) const {
    if (mTransitionDirect) return mTransitionDirect(ratio);
    // A copy: the function may replace itself while it runs.
    const native::Function transition = mTransitionFunc;
    if (!transition) throw native::TypeError::nullReference();
    const native::Value argument(ratio);
    return transition.call(std::span<const native::Value>(&argument, 1)).toNumber();
}

void Tween::advanceTime(double time) {
    if (!std::isfinite(time)) return;
    // Callbacks may drop the last other reference to this tween.
    const auto self = weak_from_this().lock();
    // Time left over at the end of a cycle runs the following cycles here, in
    // rounds of a loop. A round whose leftover time is no smaller than its
    // time made no progress (a time so large that a cycle vanishes in its
    // rounding); it ends the advance unless it ended a cycle right after a
    // round that did shrink the time.
    bool previousRoundKeptTime = false;
    int cycleEnds = 0;
    while (time != 0) {
        // A finished cycle stays finished: complete, or ended with a count
        // below 0 (or one that a callback raised after the end).
        if (mCurrentTime == mTotalTime && !mCycleEndPending) return;

        const double previousTime = mCurrentTime;
        const double restTime = mTotalTime - previousTime;
        const double carryOverTime = time > restTime ? time - restTime : 0.0;

        mCurrentTime = previousTime + time;
        if (mCurrentTime <= 0) return;  // the delay (or repeat delay) still runs
        if (mCurrentTime > mTotalTime) mCurrentTime = mTotalTime;

        // Read after the step: its callbacks may reset the tween.
        const auto endsCycle = [&] {
            return (previousTime < mTotalTime || mCycleEndPending) && mCurrentTime >= mTotalTime;
        };
        {
            // A callback, transition or setter that raises on the step that
            // ends a cycle: the cycle still ends (repeats, or completes and
            // leaves its juggler) as if it had returned, and its error goes
            // on to the caller.
            auto finishOnError = native::utils::ScopeGuard([&] {
                if (endsCycle()) utils::quietly([this] { finishCycle(); });
            });
            runStep();
            finishOnError.dismiss();
        }

        const bool endedCycle = endsCycle();
        const bool repeated = endedCycle && finishCycle();

        if (carryOverTime == 0 || std::isnan(carryOverTime)) return;
        const bool keptTime = !(carryOverTime < time);
        if (keptTime && (!endedCycle || previousRoundKeptTime)) return;
        previousRoundKeptTime = keptTime;
        time = carryOverTime;
        if (!repeated) continue;
        if (++cycleEnds == MAX_CYCLES_PER_ADVANCE) return;
        // Cycles that no callback sees pass at once.
        if (!mOnUpdate && !mOnRepeat) time = passWholeCycles(time);
    }
}

void Tween::runStep() {
    if (mCurrentCycle < 0) {
        mCurrentCycle = 0;
        if (mOnStart) callWithArgs(native::Function(mOnStart), mOnStartArgs);
    }

    const double ratio = mCurrentTime / mTotalTime;
    const bool backwards = mReverse && mCurrentCycle % 2 == 1;
    const std::size_t count = mProperties.size();
    mProgress = transitionValue(backwards ? 1.0 - ratio : ratio);

    // Callbacks and setters may reset the tween or give it back to the pool:
    // every step reads the lists and the target anew, and holds the target
    // while its getter and setter run.
    for (std::size_t i = 0; i < count && i < mProperties.size(); ++i) {
        const Target target = mTarget;
        if (!target) throw native::TypeError::nullReference();
        updateProperty(*target, i);
    }
    if (mOnUpdate) callWithArgs(native::Function(mOnUpdate), mOnUpdateArgs);
}

double Tween::passWholeCycles(double time) {
    // At the start of a cycle, one round of the loop uses up this much time.
    const double period = mTotalTime + mRepeatDelay;
    if (!(period > 0) || !std::isfinite(period)) return time;
    const double due = std::floor(time / period);  // whole cycles in the time, about
    if (!(due >= 3)) return time;                  // a few rounds do it
    // A count of 1 (or below 0) makes this cycle the last: nothing passes. Only
    // 0 means forever.
    if (mRepeatCount != 0 && mRepeatCount <= 1) return time;

    std::int64_t passed = 0;
    if (mRepeatCount > 1 && due > mRepeatCount) {
        // More cycles than are left: all but the last pass, and the loop
        // completes that one with at least one more cycle's time to spare.
        passed = mRepeatCount - 1;
        time = std::fma(-static_cast<double>(passed), period, time);
    } else {
        // All whole cycles but the last pass, leaving the exact remainder. The
        // counter needs their number only modulo its range; a count that
        // limits them is below that range, where the number is exact.
        const double rest = std::fmod(time, period);
        const double range = std::ldexp(period, CYCLE_RANGE_BITS);
        const double inRange = std::isfinite(range) ? std::fmod(time, range) : time;
        passed = std::llround((inRange - rest) / period) - 1;
        if (mRepeatCount > 1) passed = std::min<std::int64_t>(passed, mRepeatCount - 1);
        time = rest + period;
    }
    constexpr std::int64_t RANGE = std::int64_t{1} << CYCLE_RANGE_BITS;
    mCurrentCycle = static_cast<std::int32_t>(((mCurrentCycle + passed) % RANGE + RANGE) % RANGE);
    if (mRepeatCount > 1) mRepeatCount -= static_cast<std::int32_t>(passed);
    return time;
}

bool Tween::finishCycle() {
    mCycleEndPending = false;
    if (mRepeatCount == 0 || mRepeatCount > 1) {
        mCurrentTime = -mRepeatDelay;
        mCurrentCycle = nextCycle(mCurrentCycle);
        if (mRepeatCount > 1) --mRepeatCount;
        if (mOnRepeat) callWithArgs(native::Function(mOnRepeat), mOnRepeatArgs);
        return true;
    }
    // Read before the event: its listeners may give the tween back to the pool.
    const native::Function onComplete = mOnComplete;
    const native::Value::ArrayRef onCompleteArgs = mOnCompleteArgs;
    // A "removeFromJuggler" listener that raises does not cost the tween its
    // onComplete.
    utils::AllSteps steps;
    steps.run([this] { dispatchEventWith(events::Event::REMOVE_FROM_JUGGLER); });
    steps.run([&] {
        if (onComplete) callWithArgs(onComplete, onCompleteArgs);
    });
    steps.finish();
    return false;
}

void Tween::updateProperty(native::Object& target, std::size_t index) {
    // Accessors live as long as their registration, so a plain pointer serves
    // even if the getter or setter changes this tween's list.
    const PropertyAccessor* property = mProperties[index].property.get();
    double startValue = mProperties[index].startValue;
    if (std::isnan(startValue)) {
        startValue = property->get(target).value_or(0.0);
        if (index < mProperties.size() && mProperties[index].property.get() == property) {
            mProperties[index].startValue = startValue;
        }
    }
    if (index >= mProperties.size() || mProperties[index].property.get() != property) return;
    const double endValue = mProperties[index].endValue;
    switch (mProperties[index].update) {
        case Update::Standard:
            updateStandard(target, *property, startValue, endValue);
            break;
        case Update::Rgb:
            updateRgb(target, *property, startValue, endValue);
            break;
        case Update::Rad:
            updateAngle(std::numbers::pi, target, *property, startValue, endValue);
            break;
        case Update::Deg:
            updateAngle(180.0, target, *property, startValue, endValue);
            break;
    }
}

void Tween::updateStandard(native::Object& target, const PropertyAccessor& property, double start,
                           double end) {
    double value = start + (end - start) * mProgress;
    if (mRoundToInt) value = roundHalfUp(value);
    property.set(target, value);
}

void Tween::updateRgb(native::Object& target, const PropertyAccessor& property, double start,
                      double end) {
    const std::uint32_t startColor = native::toUint32(start);
    const std::uint32_t endColor = native::toUint32(end);
    std::uint32_t color = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int from = static_cast<int>((startColor >> shift) & 0xff);
        const int to = static_cast<int>((endColor >> shift) & 0xff);
        // Each channel stays in its byte, also when the transition overshoots.
        const std::int32_t channel =
            std::clamp(native::toInt32(from + (to - from) * mProgress), 0, 255);
        color |= static_cast<std::uint32_t>(channel) << shift;
    }
    property.set(target, color);
}

void Tween::updateAngle(double halfTurn, native::Object& target, const PropertyAccessor& property,
                        double start, double end) {
    if (!std::isfinite(start) || !std::isfinite(end)) {
        updateStandard(target, property, start, end);
        return;
    }
    const double fullTurn = 2.0 * halfTurn;
    double adjusted = end;
    bool settled = false;
    if (std::abs(end - start) <= ANGLE_LOOP_LIMIT * halfTurn) {
        for (int step = 0; step <= ANGLE_LOOP_LIMIT; ++step) {
            if (std::abs(adjusted - start) <= halfTurn) {
                settled = true;
                break;
            }
            adjusted = adjusted > start ? adjusted - fullTurn : adjusted + fullTurn;
        }
    }
    if (!settled) {
        double difference = end - start;
        if (!std::isfinite(difference)) {
            difference = std::fmod(end, fullTurn) - std::fmod(start, fullTurn);
        }
        difference = std::fmod(difference, fullTurn);
        if (difference > halfTurn) {
            difference -= fullTurn;
        } else if (difference < -halfTurn) {
            difference += fullTurn;
        }
        adjusted = start + difference;
    }
    updateStandard(target, property, start, adjusted);
}

double Tween::getEndValue(std::string_view property) const {
    for (const auto& animated : mProperties) {
        if (animated.property->name() == property) return animated.endValue;
    }
    throw native::ArgumentError("The property '" + std::string(property) + "' is not animated");
}

bool Tween::isComplete() const {
    return mCurrentTime >= mTotalTime && mRepeatCount == 1;
}

void Tween::setTransition(std::string_view name) {
    mTransitionName = name;
    const Transitions::Entry* entry = Transitions::find(name);
    mTransitionFunc = entry ? entry->func : native::Function();
    mTransitionDirect = entry ? entry->direct : nullptr;
    if (!entry || !mTransitionFunc) {
        throw native::ArgumentError("Invalid transiton: " + std::string(name));
    }
}

void Tween::setTransitionFunc(const native::Function& func) {
    mTransitionName = "custom";
    mTransitionFunc = func;
    mTransitionDirect = nullptr;
}

void Tween::setDelay(double value) {
    const double before = mCurrentTime;
    mCurrentTime = mCurrentTime + mDelay - value;
    mDelay = value;
    // Lowered past the end of a cycle that has not been finished: the next
    // advance finishes it, as it would have at that time.
    mCycleEndPending = mCurrentTime >= mTotalTime && (before < mTotalTime || mCycleEndPending);
}

bool Tween::setMember(std::string_view name, const native::Value& value) {
    if (name == "transition") {
        const std::string* text = value.asString();
        setTransition(text ? *text : value.toString());
    } else if (name == "transitionFunc") {
        setTransitionFunc(functionValue(value));
    } else if (name == "delay") {
        setDelay(value.toNumber());
    } else if (name == "repeatCount") {
        setRepeatCount(value.toInt());
    } else if (name == "repeatDelay") {
        setRepeatDelay(value.toNumber());
    } else if (name == "reverse") {
        setReverse(value.toBoolean());
    } else if (name == "roundToInt") {
        setRoundToInt(value.toBoolean());
    } else if (name == "onStart") {
        setOnStart(functionValue(value));
    } else if (name == "onUpdate") {
        setOnUpdate(functionValue(value));
    } else if (name == "onRepeat") {
        setOnRepeat(functionValue(value));
    } else if (name == "onComplete") {
        setOnComplete(functionValue(value));
    } else if (name == "onStartArgs") {
        setOnStartArgs(arrayValue(value));
    } else if (name == "onUpdateArgs") {
        setOnUpdateArgs(arrayValue(value));
    } else if (name == "onRepeatArgs") {
        setOnRepeatArgs(arrayValue(value));
    } else if (name == "onCompleteArgs") {
        setOnCompleteArgs(arrayValue(value));
    } else if (name == "nextTween") {
        auto next = value.as<Tween>();
        if (!next && !value.isNull()) {
            throw native::TypeError::coercionFailed(value, "velmora.animation::Tween");
        }
        setNextTween(next);
    } else {
        // Read-only members and operations are members too, but cannot be set.
        static constexpr std::string_view FIXED[] = {"target",
                                                     "totalTime",
                                                     "currentTime",
                                                     "progress",
                                                     "isComplete",
                                                     "reset",
                                                     "animate",
                                                     "scaleTo",
                                                     "moveTo",
                                                     "fadeTo",
                                                     "rotateTo",
                                                     "advanceTime",
                                                     "getEndValue",
                                                     "addEventListener",
                                                     "removeEventListener",
                                                     "removeEventListeners",
                                                     "dispatchEvent",
                                                     "dispatchEventWith",
                                                     "hasEventListener"};
        if (std::find(std::begin(FIXED), std::end(FIXED), name) != std::end(FIXED)) {
            throw native::ArgumentError("Cannot set Tween member: " + std::string(name));
        }
        return false;
    }
    return true;
}

std::shared_ptr<Tween> Tween::fromPool(Target target, double time,
                                       const native::Value& transition) {
    std::shared_ptr<Tween> tween = tweenPool().take();
    if (!tween) return std::make_shared<Tween>(std::move(target), time, transition);
    tween->reset(std::move(target), time, transition);
    return tween;
}

void Tween::toPool(const std::shared_ptr<Tween>& tween) {
    if (!tween) throw native::TypeError::nullReference();
    tween->mOnStart = tween->mOnUpdate = tween->mOnRepeat = tween->mOnComplete = nullptr;
    tween->mOnStartArgs = tween->mOnUpdateArgs = tween->mOnRepeatArgs = tween->mOnCompleteArgs =
        nullptr;
    tween->mTarget = nullptr;
    tween->mTransitionFunc = nullptr;
    tween->mTransitionDirect = nullptr;
    tween->removeEventListeners();
    tweenPool().give(tween);
}

void Tween::leavePool() {
    tweenPool().leave(*this);
}

}  // namespace velmora::animation
