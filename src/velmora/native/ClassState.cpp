#include "velmora/native/ClassState.h"

#include <mutex>
#include <vector>

#include "velmora/native/Lasting.h"

namespace velmora::native {

namespace {
// Classes register on first use, which may come on any thread at once.
struct Hooks {
    std::mutex mutex;
    std::vector<std::function<void()>> list;
};

Hooks& hooks() {
    static Lasting<Hooks> h;
    return *h;
}

std::size_t hookCount() {
    const std::lock_guard lock(hooks().mutex);
    return hooks().list.size();
}

// Runs the hooks from `begin` to `end`; each is copied first and runs
// unlocked, since a hook may register another (and so move the list).
void runFrom(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        std::function<void()> hook;
        {
            const std::lock_guard lock(hooks().mutex);
            hook = hooks().list[i];
        }
        hook();
    }
}
}  // namespace

bool ClassState::addResetHook(std::function<void()> hook) {
    const std::lock_guard lock(hooks().mutex);
    hooks().list.push_back(std::move(hook));
    return true;
}

void ClassState::resetAll() {
    // A hook that tears instances down may reach a class for the first time,
    // which then registers its hook: that state was made during this pass, so
    // its hook runs in it too, after the others. Hooks registered by those
    // late hooks wait for the next pass, so that a pass always ends.
    const std::size_t registered = hookCount();
    runFrom(0, registered);
    runFrom(registered, hookCount());
}

}  // namespace velmora::native
