// What the layers above the host do with the runner's options. The host
// layer includes none of the framework's headers, so the framework registers
// a hook here (for "--show-stats"), and both drivers call every hook with the
// options once the main object stands on the stage, before the first frame
// and before the program's own `started` callback: an option then reaches
// the framework in any program that the runner starts. Hooks are code, added
// once per process; a class-state reset keeps them.
//
//   static const bool registered = native::runner::OptionHooks::add(
//       [](const native::runner::RunnerOptions& options) { if (options.showStats) ... });
//   native::runner::OptionHooks::apply(options);   // what the drivers do
#pragma once

#include <functional>

namespace velmora::native::runner {

struct RunnerOptions;

class OptionHooks {
public:
    using Hook = std::function<void(const RunnerOptions&)>;

    OptionHooks() = delete;

    // Keeps the hook for every later run; answers true, for a static's
    // initialiser. A null hook is refused (the null-reference error).
    static bool add(Hook hook);
    // Calls the hooks in the order they were added (those added meanwhile
    // wait for the next run). An error of a hook passes out, and the hooks
    // after it are not called.
    static void apply(const RunnerOptions& options);
};

}  // namespace velmora::native::runner
