#include "velmora/native/utils/EventLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "velmora/native/ClassState.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"

namespace velmora::native::utils {

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
    std::uint64_t sequence;  // creation order; the id is its low 32 bits
    double due;
    Function callback;
};

struct State {
    Clock::time_point start = Clock::now();
    bool manual = false;
    double manualTime = 0;
    std::uint64_t nextSequence = 1;
    std::vector<Timer> timers;
};

State& state() {
    static Lasting<State> s;
    return *s;
}

// Registers the reset and fixes the real clock's start when the program loads.
const bool REGISTERED = ((void)state(), ClassState::addResetHook([] {
                             State& s = state();
                             s.manual = false;
                             s.manualTime = 0;
                             s.nextSequence = 1;
                             s.timers.clear();
                         }));

std::uint32_t idOf(std::uint64_t sequence) {
    return static_cast<std::uint32_t>(sequence);
}

void requireManualClock() {
    if (!state().manual) throw IllegalOperationError("The clock is not a manual clock");
}

void moveManualClock(double time) {
    if (std::isnan(time) || std::isinf(time) || time < state().manualTime) {
        throw RangeError("The clock cannot move to " + numberToString(time));
    }
    state().manualTime = time;
}

// The earliest (due, creation) timer that is due at `time` and was created
// before `limit`; timers.end() when there is none.
std::vector<Timer>::iterator nextDue(double time, std::uint64_t limit) {
    auto& timers = state().timers;
    auto best = timers.end();
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->sequence >= limit || it->due > time) continue;
        if (best == timers.end() || it->due < best->due ||
            (it->due == best->due && it->sequence < best->sequence)) {
            best = it;
        }
    }
    return best;
}

}  // namespace

double EventLoop::now() {
    const State& s = state();
    if (s.manual) return s.manualTime;
    return std::chrono::duration<double, std::milli>(Clock::now() - s.start).count();
}

std::uint32_t EventLoop::schedule(Function callback, double delay) {
    if (!callback) throw TypeError::nullReference();
    if (std::isnan(delay) || delay < 0) delay = 0;
    State& s = state();
    // Ids are never 0; after 2^32 timers they wrap.
    if (idOf(s.nextSequence) == 0) ++s.nextSequence;
    const std::uint64_t sequence = s.nextSequence++;
    s.timers.push_back(Timer{sequence, now() + delay, std::move(callback)});
    return idOf(sequence);
}

void EventLoop::cancel(std::uint32_t id) {
    auto& timers = state().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [id](const Timer& t) { return idOf(t.sequence) == id; });
    if (it != timers.end()) timers.erase(it);
}

void EventLoop::runDueTimers() {
    const std::uint64_t limit = state().nextSequence;
    // Each pass looks again: a running timer may cancel or add others.
    for (;;) {
        auto it = nextDue(now(), limit);
        if (it == state().timers.end()) return;
        const Function callback = std::move(it->callback);
        state().timers.erase(it);
        callback.call({});
    }
}

void EventLoop::useManualClock(double start) {
    if (std::isnan(start) || std::isinf(start) || start < 0) {
        throw RangeError("The clock cannot start at " + numberToString(start));
    }
    state().manual = true;
    state().manualTime = start;
}

void EventLoop::useRealClock() {
    state().manual = false;
}

bool EventLoop::isManualClock() {
    return state().manual;
}

void EventLoop::setTime(double time) {
    requireManualClock();
    moveManualClock(time);
}

void EventLoop::advance(double ms) {
    requireManualClock();
    if (std::isnan(ms) || std::isinf(ms) || ms < 0) {
        throw RangeError("The clock cannot advance by " + numberToString(ms));
    }
    const double target = state().manualTime + ms;
    if (std::isinf(target)) {
        throw RangeError("The clock cannot advance by " + numberToString(ms) + " from " +
                         numberToString(state().manualTime));
    }
    runDueTimers();  // the turn at the current time
    while (state().manualTime < target) {
        // The next turn: the earliest due time after the clock, else the target.
        double turn = target;
        for (const auto& t : state().timers) {
            if (t.due > state().manualTime && t.due < turn) turn = t.due;
        }
        // A timer that ran a nested advance may have moved the clock past it.
        state().manualTime = std::max(state().manualTime, turn);
        runDueTimers();
    }
}

}  // namespace velmora::native::utils
