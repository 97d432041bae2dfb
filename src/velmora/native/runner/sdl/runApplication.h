// The program's entry for an application: reads the command line
// (RunnerOptions), then runs the main class headless or in an SDL window,
// and answers the exit status: 0; 1 after a failure or a fatal error of the
// application (its message on standard error); 2 for a bad command line
// (with the usage on standard error). A run in which listeners or timers
// raised errors that nothing caught also answers 1, in either mode, with a
// last line on standard error that counts them; so does one in which a check
// of the layers above found something (RunEndChecks: the framework names an
// instance that was never started). "--help" or "-h" prints the
// usage, named after argv[0]'s file name, on standard output and answers 0.
// The program ends its own run with RunEnd::request(): after the frame under
// way, in either mode, with status 0 (unless the rest says otherwise).
// In a window, SIGTERM, SIGINT and SIGHUP end the run cleanly from the start on,
// and the window's title is the application descriptor's initial window
// title (NativeApplication), or the main class's short name without one.
// Once the main object stands on the stage, before the first frame, the
// options go to the hooks that the layers above registered (OptionHooks: the
// framework shows its statistics overlay for --show-stats), then to
// `started`, when given. Before it returns, the run resets the
// class-wide state (ClassState::resetAll), so what it held, the framework's
// instances among it, goes while everything it uses still stands.
//
//   int main(int argc, char** argv) {
//       return native::runner::runApplication(argc, argv, mainClass);
//   }
#pragma once

#include <functional>
#include <memory>

namespace velmora::native {
class Class;
}

namespace velmora::native::runner {

struct RunnerOptions;

int runApplication(int argc, char** argv, const std::shared_ptr<Class>& mainClass,
                   const std::function<void(const RunnerOptions&)>& started = nullptr);

}  // namespace velmora::native::runner
