// Hands the runner's options that concern the framework to the instances
// that the main object started: "--show-stats" shows each one's statistics
// overlay (at the top left; one that has no context yet shows it once its
// root exists). The application itself never asks for the overlay.
//
//   native::runner::runApplication(argc, argv, app::Main::classObject(),
//                                  app::applyRunnerOptions);
#pragma once

namespace native::runner {
struct RunnerOptions;
}

namespace app {

void applyRunnerOptions(const native::runner::RunnerOptions& options);

}  // namespace app
