#include "velmora/native/runner/sdl/runApplication.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "velmora/native/Class.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Error.h"
#include "velmora/native/desktop/NativeApplication.h"
#include "velmora/native/runner/HeadlessDriver.h"
#include "velmora/native/runner/OptionHooks.h"
#include "velmora/native/runner/RunEnd.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/RunnerOptions.h"
#include "velmora/native/runner/StopSignals.h"
#include "velmora/native/runner/WindowDriver.h"
#include "velmora/native/runner/sdl/SdlWindow.h"
#include "velmora/native/utils/describeError.h"
#include "velmora/native/xml/XML.h"
#include "velmora/native/xml/XMLList.h"

namespace velmora::native::runner {

namespace {

// The program's file name without its folder, for the usage; the main
// class's short name when the system gives none.
std::string programName(int argc, char** argv, const std::shared_ptr<Class>& mainClass) {
    const std::string path = argc > 0 && argv[0] ? argv[0] : "";
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!name.empty()) return name;
    return mainClass ? shortClassName(mainClass->name()) : "application";
}

// The window's title: the application descriptor's initial window title, as
// the host shows it; the main class's short name without one.
std::string windowTitle(const std::shared_ptr<Class>& mainClass) {
    try {
        const auto descriptor =
            desktop::NativeApplication::nativeApplication()->applicationDescriptor();
        const std::string ns = descriptor->namespaceURI();
        std::string title = descriptor->children("initialWindow", ns).children("title", ns).text();
        if (!title.empty()) return title;
    } catch (const Error&) {
        // No descriptor was set: the class names the window.
    }
    return mainClass ? shortClassName(mainClass->name()) : std::string();
}

int runInWindow(const RunnerOptions& options, const std::shared_ptr<Class>& mainClass,
                const std::function<void(const RunnerOptions&)>& started) {
    // SIGTERM, SIGINT and SIGHUP end the run cleanly from here on: connecting to the
    // display and starting the application take a while, and a signal then
    // must not end the process half-way.
    const StopSignals signals;
    // The window next: without a display the application does not start.
    std::optional<SdlWindow> window;
    try {
        window.emplace(windowTitle(mainClass), options.width, options.height);
    } catch (...) {
        std::cerr << utils::describeError(std::current_exception()) << '\n';
        return 1;
    }
    return Runner::run(
        mainClass, options.width, options.height, std::cerr,
        [&](Runner& runner) {
            OptionHooks::apply(options);
            if (started) started(options);
            WindowDriver(runner, *window).run(signals);
        },
        "the window");
}

}  // namespace

int runApplication(int argc, char** argv, const std::shared_ptr<Class>& mainClass,
                   const std::function<void(const RunnerOptions&)>& started) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const std::string program = programName(argc, argv, mainClass);
    RunnerOptions options;
    try {
        options = RunnerOptions::parse(arguments);
    } catch (const Error& e) {
        std::cerr << e.message() << '\n' << RunnerOptions::usage(program);
        return 2;
    }
    if (options.help) {
        std::cout << RunnerOptions::usage(program);
        return 0;
    }
    // A request to end left by an earlier run is not this run's.
    RunEnd::clear();
    const int status = options.headless
                           ? HeadlessDriver::run(options, mainClass, std::cerr, started)
                           : runInWindow(options, mainClass, started);
    // The run ends in order: the class-wide state lets go of what it holds,
    // the application's framework instances among it, while everything that
    // they use still stands, before the process's exit handlers run.
    ClassState::resetAll();
    return status;
}

}  // namespace velmora::native::runner
