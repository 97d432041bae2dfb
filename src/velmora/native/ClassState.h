// Class-wide state (pools, caches, shared tables, the current instance) is
// set up once before first use. Each class that keeps such state registers a
// reset hook here, so that every test starts from a clean slate.
//
//   static bool registered = native::ClassState::addResetHook([] { sPool.clear(); });
//   native::ClassState::resetAll();   // the test runner calls this before each test
#pragma once

#include <functional>

namespace velmora::native {

class ClassState {
public:
    ClassState() = delete;
    // Returns true so that it can initialise a static flag.
    static bool addResetHook(std::function<void()> hook);
    // Runs every hook in registration order. Hooks registered while the
    // hooks run (state first made during the reset) run in the same pass,
    // after the others; hooks that those register run in the next pass.
    static void resetAll();
};

}  // namespace velmora::native
