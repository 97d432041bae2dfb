/*
 * Switches statistics on just for the instances that exist at the call, so it must follow their
 * creation.
 */
#include "app/applyRunnerOptions.h"

#include "native/runner/RunnerOptions.h"
#include "velmora/core/Velmora.h"

namespace app {

void applyRunnerOptions(const native::runner::RunnerOptions& options) {
    if (!options.showStats) return;
    for (const auto& instance : velmora::core::Velmora::all())
        instance->setShowStats(true);
}

}  // namespace app
