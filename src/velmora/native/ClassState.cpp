#include "velmora/native/ClassState.h"

#include <vector>

#include "velmora/native/Lasting.h"

namespace velmora::native {

namespace {
std::vector<std::function<void()>>& hooks() {
    static Lasting<std::vector<std::function<void()>>> h;
    return *h;
}

// Runs the hooks from `begin` to the end of the list as it stands now; each
// is copied first, since a hook that registers another may move the list.
void runFrom(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const std::function<void()> hook = hooks()[i];
        hook();
    }
}
}  // namespace

bool ClassState::addResetHook(std::function<void()> hook) {
    hooks().push_back(std::move(hook));
    return true;
}

void ClassState::resetAll() {
    // A hook that tears instances down may reach a class for the first time,
    // which then registers its hook: that state was made during this pass, so
    // its hook runs in it too, after the others. Hooks registered by those
    // late hooks wait for the next pass, so that a pass always ends.
    const std::size_t registered = hooks().size();
    runFrom(0, registered);
    runFrom(registered, hooks().size());
}

}  // namespace velmora::native
