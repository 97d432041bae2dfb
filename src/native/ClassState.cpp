/*
 * Collects reset callbacks in one list, built on first use so that static initializers can
 * register, and runs them in registration order.
 */
#include "native/ClassState.h"

#include <vector>

#include "native/Lasting.h"

namespace native {

namespace {
std::vector<std::function<void()>>& hooks() {
    static Lasting<std::vector<std::function<void()>>> h;
    return *h;
}
}  // namespace

bool ClassState::addResetHook(std::function<void()> hook) {
    hooks().push_back(std::move(hook));
    return true;
}

void ClassState::resetAll() {
    // A hook must not add another hook here: growing the vector would invalidate this loop.
    for (auto& h : hooks())
        h();
}

}  // namespace native
