/*
 * Runs the hooks over a snapshot of the list that HookList keeps for this function type.
 */
#include "velmora/native/runner/OptionHooks.h"

#include "velmora/native/runner/HookList.h"

namespace velmora::native::runner {

bool OptionHooks::add(Hook hook) {
    return HookList<Hook>::add(std::move(hook));
}

void OptionHooks::apply(const RunnerOptions& options) {
    for (const Hook& hook : HookList<Hook>::now())
        hook(options);
}

}  // namespace velmora::native::runner
