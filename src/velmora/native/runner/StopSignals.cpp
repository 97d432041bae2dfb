#include "velmora/native/runner/StopSignals.h"

#include <signal.h>

namespace velmora::native::runner {

namespace {

// All a handler may safely do is set a flag of this type.
volatile sig_atomic_t stopRequested = 0;

// A function of this namespace with C++ linkage, as every symbol of the
// libraries: a C name would be global (unnamed namespace or not) and clash
// with a program's own.
void requestStop(int) {
    stopRequested = 1;
}

}  // namespace

struct StopSignals::Previous {
    struct sigaction term {};
    struct sigaction interrupt {};
    struct sigaction hangUp {};
};

StopSignals::StopSignals() : mPrevious(std::make_unique<Previous>()) {
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts go on where they can: the loop looks
    // at the flag after every wait, so at least once per frame.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &mPrevious->term);
    sigaction(SIGINT, &action, &mPrevious->interrupt);
    sigaction(SIGHUP, &action, &mPrevious->hangUp);
}

StopSignals::~StopSignals() {
    sigaction(SIGTERM, &mPrevious->term, nullptr);
    sigaction(SIGINT, &mPrevious->interrupt, nullptr);
    sigaction(SIGHUP, &mPrevious->hangUp, nullptr);
}

bool StopSignals::received() const {
    return stopRequested != 0;
}

}  // namespace velmora::native::runner
