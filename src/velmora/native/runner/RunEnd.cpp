#include "velmora/native/runner/RunEnd.h"

#include <atomic>

namespace velmora::native::runner {

namespace {

// Atomic: a program may ask from a thread of its own.
std::atomic<bool> endRequested{false};

}  // namespace

void RunEnd::request() {
    endRequested = true;
}

bool RunEnd::requested() {
    return endRequested;
}

void RunEnd::clear() {
    endRequested = false;
}

}  // namespace velmora::native::runner
