/*
 * Turns a command line into a running application and answers its exit status. The arguments
 * choose the path: the headless driver takes over the whole run, or a window is opened first and
 * its events then drive the runner. Errors met before the run starts go to standard error.
 */
#include "native/runner/sdl/runApplication.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "native/Class.h"
#include "native/Error.h"
#include "native/runner/HeadlessDriver.h"
#include "native/runner/Runner.h"
#include "native/runner/RunnerOptions.h"
#include "native/runner/WindowDriver.h"
#include "native/runner/sdl/SdlWindow.h"
#include "native/utils/describeError.h"

namespace native::runner {

int runApplication(int argc, char** argv, const std::shared_ptr<Class>& mainClass,
                   const std::function<void(const RunnerOptions&)>& started) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    RunnerOptions options;
    try {
        options = RunnerOptions::parse(arguments);
    } catch (const Error& e) {
        std::cerr << e.message() << '\n' << RunnerOptions::USAGE << '\n';
        // Status 2 marks arguments that could not be parsed; a window that cannot be opened gives
        // 1.
        return 2;
    }
    if (options.headless) return HeadlessDriver::run(options, mainClass, std::cerr, started);

    // The window first: without a display the application does not start.
    std::optional<SdlWindow> window;
    try {
        window.emplace(mainClass ? shortClassName(mainClass->name()) : std::string(), options.width,
                       options.height);
    } catch (...) {
        std::cerr << utils::describeError(std::current_exception()) << '\n';
        return 1;
    }
    return Runner::run(mainClass, options.width, options.height, std::cerr, [&](Runner& runner) {
        // The window is declared outside this callback, so it outlives the driver that refers to
        // it.
        if (started) started(options);
        WindowDriver(runner, *window).run();
    });
}

}  // namespace native::runner
