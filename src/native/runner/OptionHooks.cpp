#include "native/runner/OptionHooks.h"

#include <vector>

#include "native/TypeError.h"

namespace native::runner {

namespace {

// Constant once the layers above have registered, and reached by nothing at
// exit: an ordinary static.
std::vector<OptionHooks::Hook>& hooks() {
    static std::vector<OptionHooks::Hook> list;
    return list;
}

}  // namespace

bool OptionHooks::add(Hook hook) {
    if (!hook) throw TypeError::nullReference();
    hooks().push_back(std::move(hook));
    return true;
}

void OptionHooks::apply(const RunnerOptions& options) {
    // A copy: a hook may add another.
    const std::vector<Hook> now = hooks();
    for (const Hook& hook : now)
        hook(options);
}

}  // namespace native::runner
