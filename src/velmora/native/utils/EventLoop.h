// The host's event loop: one-shot timers and the millisecond clock behind
// getTimer. It is class-wide (static members only) because the host has one
// script thread and one loop. The application's main loop calls
// runDueTimers() once per turn; tests switch to a manual clock and move it.
//
//   native::utils::EventLoop::useManualClock();           // the clock reads 0
//   native::utils::setTimeout(native::Function::of([] { ... }), 10);
//   native::utils::EventLoop::advance(10);                 // runs the timer at 10 ms
//
// Timers run in due order, equal due times in the order of their creation. A
// turn runs only the timers that existed when it began, so a timer created by
// a running timer runs in a later turn even with a delay of 0. A timer is
// removed before it is called; an exception from it passes out of
// runDueTimers/advance, and the remaining timers stay pending for the next call.
#pragma once

#include <cstdint>

#include "velmora/native/Function.h"

namespace velmora::native::utils {

class EventLoop {
public:
    EventLoop() = delete;

    // Milliseconds since start, fractional: the real clock (from the start of
    // the program) unless a manual clock is in use.
    static double now();

    // A one-shot timer that calls `callback` without arguments once the clock
    // has reached now() + delay. A NaN or negative delay counts as 0; an
    // infinite one never falls due. Returns the timer's id (never 0). A null
    // callback raises the null-reference error.
    static std::uint32_t schedule(Function callback, double delay);
    // Removes a pending timer; an unknown id does nothing.
    static void cancel(std::uint32_t id);

    // One turn: runs the timers that are due now and existed when it began.
    static void runDueTimers();

    // Switches to a manual clock that reads `start` (finite, not negative, else
    // RangeError) and only moves through setTime and advance. Pending timers
    // keep their due times.
    static void useManualClock(double start = 0);
    // Back to the real clock (the reset state).
    static void useRealClock();
    static bool isManualClock();
    // Moves the manual clock to `time` without running timers. The clock never
    // goes back: a time before now(), NaN or infinity is a RangeError; without a
    // manual clock an IllegalOperationError.
    static void setTime(double time);
    // Moves the manual clock forward by `ms` (finite, not negative) in turns:
    // one at the current time, one at each later due time on the way and one
    // at the end, so that every timer runs with the clock at its due time. A
    // timer created during a turn and due by then runs at the next turn (which
    // keeps a timer that re-arms itself with 0 ms from holding the clock).
    // Errors as for setTime; a step that would carry the clock beyond the
    // largest double is a RangeError too.
    static void advance(double ms);
};

}  // namespace velmora::native::utils
