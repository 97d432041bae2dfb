#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ChildProcess.h"
#include "app/DisplayRelay.h"
#include "app/ExpectedFrame.h"
#include "app/WindowUser.h"
#include "velmora/native/runner/sdl/XvfbServer.h"

namespace {

using namespace app_test;
using namespace std::chrono_literals;

// Generous: a sanitized program starts slowly on a loaded machine.
constexpr auto PATIENCE = std::chrono::milliseconds(120s);

void expectCleanEnd(ChildProcess& child) {
    ASSERT_TRUE(child.wait(PATIENCE)) << child.ending();
    EXPECT_EQ(child.ending(), "exited with 0") << child.errors();
    EXPECT_EQ(sanitizerReports(child.errors()), "");
}

// The program's end with that status, no sanitizer report, and its standard
// error's last line.
std::string lastLineAtEnd(ChildProcess& child, int status) {
    EXPECT_TRUE(child.wait(PATIENCE)) << child.ending();
    EXPECT_EQ(child.ending(), "exited with " + std::to_string(status)) << child.errors();
    const std::string errors = child.errors();
    EXPECT_EQ(sanitizerReports(errors), "");
    const std::string lines = errors.substr(0, errors.find_last_not_of('\n') + 1);
    return lines.substr(lines.find_last_of('\n') + 1);
}

// A good run's standard error: the framework's log and nothing else.
void expectOnlyTheLog(const std::string& errors) {
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("[Velmora] ", 0), 0u) << errors;
}

std::string tempPng(const std::string& name) {
    return ::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".png";
}

// Environment variables for the programs that a test starts (unset where the
// value is null), as they were again when it goes.
class ProgramEnvironment {
public:
    ProgramEnvironment(std::initializer_list<std::pair<const char*, const char*>> variables) {
        for (const auto& [name, value] : variables) {
            const char* before = std::getenv(name);
            mBefore.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
    }
    ~ProgramEnvironment() {
        for (const auto& [name, before] : mBefore) {
            if (before) {
                setenv(name.c_str(), before->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    ProgramEnvironment(const ProgramEnvironment&) = delete;
    ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mBefore;
};

// Waits until no signal waits for the program (each was taken by a handler,
// or ended it); false when one still waits after PATIENCE.
bool signalTaken(const ChildProcess& child) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    do {
        std::ifstream status("/proc/" + std::to_string(child.pid()) + "/status");
        bool pending = false;
        for (std::string line; std::getline(status, line);) {
            // Ended by the signal, waiting to be reaped.
            if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return true;
            if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
                pending = pending || line.find_first_not_of("0\t ", 7) != std::string::npos;
            }
        }
        if (!pending) return true;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// Waits until the program's standard error (its log) holds `text`, or it ended.
bool waitForErrors(ChildProcess& child, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (child.errors().find(text) == std::string::npos) {
        if (!child.running() || std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A program may end with its framework instance live: the application never
// disposes its own. After touch passes, destroying that instance at exit
// once reached a pool of the touch events that exit had already destroyed.
TEST(ProgramExitTest, AProgramEndsCleanlyWithALiveInstanceAfterTouchPasses) {
    for (const char* ending : {"return", "exit"}) {
        SCOPED_TRACE(ending);
        ChildProcess child({LIVE_INSTANCE_EXIT_PROGRAM, ending});
        expectCleanEnd(child);
    }
}

TEST(ProgramExitTest, TheHeadlessRunEndsWithStatusZeroAfterItsFrames) {
    const std::string png =
        ::testing::TempDir() + "program_exit_" + std::to_string(getpid()) + ".png";
    ChildProcess child({VELMORA_APP_PROGRAM, "--headless", "--frames", "3", "--png", png});
    expectCleanEnd(child);
    EXPECT_GT(std::filesystem::file_size(png), 0u);
    std::remove(png.c_str());
}

// The stage's size is one that the application's GPU profile draws: a
// larger one is refused at the option, naming the limit, before any frame.
TEST(ProgramExitTest, TheHeadlessRunDrawsUpToTheLargestStageAndRefusesALargerOne) {
    struct Case {
        const char* size;
        int status;
        const char* lastLine;
        bool written;
    };
    const Case cases[] = {
        {"2049x600", 2, "", false},
        {"800x4096", 2, "", false},
        {"2048x2048", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string png = tempPng("stage_size");
        std::remove(png.c_str());
        ChildProcess child(
            {VELMORA_APP_PROGRAM, "--headless", "--frames", "3", "--png", png, "--size", c.size});
        lastLineAtEnd(child, c.status);
        if (c.status == 2) {
            EXPECT_EQ(child.errors().rfind(std::string("Invalid --size \"") + c.size +
                                               "\": each side must lie from 1 to 2048, the "
                                               "largest back buffer that every GPU profile draws\n",
                                           0),
                      0u)
                << child.errors();
        } else {
            expectOnlyTheLog(child.errors());
        }
        EXPECT_EQ(std::filesystem::exists(png), c.written);
        std::remove(png.c_str());
    }
}

// A run in which errors went uncaught (here the framework's root cannot be
// made) still writes its frame, but ends with status 1 and a last line that
// counts them, so that a script cannot take the frame for a good one.
TEST(ProgramExitTest, AHeadlessRunWithUncaughtErrorsFailsAndSaysSoLast) {
    for (const char* root : {"raise", "nothing"}) {
        SCOPED_TRACE(root);
        const std::string png = tempPng(std::string("failing_root_") + root);
        ChildProcess child(
            {FAILING_ROOT_PROGRAM, root, "--headless", "--frames", "3", "--png", png});
        const std::string last = lastLineAtEnd(child, 1);
        EXPECT_TRUE(
            std::regex_match(last, std::regex("The run reported [1-9][0-9]* uncaught errors?: "
                                              "the frame in " +
                                              png + " may not show the scene")))
            << child.errors();
        // Each was reported as it came, on standard error with the count, which
        // is where a user or a CI job that keeps only the diagnostics looks.
        EXPECT_NE(child.errors().find("Uncaught "), std::string::npos) << child.errors();
        EXPECT_EQ(child.output(), "");
        EXPECT_TRUE(std::filesystem::exists(png));
        std::remove(png.c_str());
    }
}

// scripts/run.sh without a display: it says that it wrote the frame only
// after a run that did.
TEST(ProgramExitTest, TheRunScriptSaysItWroteTheFrameOnlyWhenItDid) {
    const ProgramEnvironment noDisplay({{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}});
    const std::string png = tempPng("run_script");
    const std::string wrote = "No display: ran headless and wrote the frame to ";
    struct Case {
        std::vector<std::string> options;
        int status;
        bool written;
    };
    const Case cases[] = {
        {{"--help"}, 0, false},
        {{"--size", "4096x4096"}, 2, false},
        {{"--bogus"}, 2, false},
        {{}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no options" : c.options.front());
        std::vector<std::string> command = {"/bin/bash", RUN_APP_SCRIPT, VELMORA_APP_PROGRAM, png};
        command.insert(command.end(), c.options.begin(), c.options.end());
        ChildProcess child(command);
        ASSERT_TRUE(child.wait(PATIENCE)) << child.ending();
        EXPECT_EQ(child.ending(), "exited with " + std::to_string(c.status)) << child.errors();
        EXPECT_EQ(std::filesystem::exists(png), c.written);
        if (c.written) {
            // After the log of the run.
            const std::string output = child.output();
            EXPECT_EQ(output.substr(output.rfind('\n', output.size() - 2) + 1), wrote + png + "\n")
                << output;
        } else {
            EXPECT_EQ(child.output().find(wrote), std::string::npos) << child.output();
        }
        std::remove(png.c_str());
    }
}

// A display that cannot be opened is named, with SDL's reason, rather than
// taken for no display at all.
TEST(ProgramExitTest, AWindowOnADisplayThatCannotBeOpenedNamesIt) {
    const std::string display = DisplayRelay::unusedDisplay();
    ASSERT_NE(display, "");
    const ProgramEnvironment unreachable(
        {{"DISPLAY", display.c_str()}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}});
    ChildProcess child({VELMORA_APP_PROGRAM});
    const std::string last = lastLineAtEnd(child, 1);
    const std::string named =
        "Error: No window can open: the display \"" + display + "\" (DISPLAY) cannot be opened: ";
    EXPECT_EQ(last.rfind(named, 0), 0u) << child.errors();
    const std::string suffix = "; use --headless";
    ASSERT_GT(last.size(), named.size() + suffix.size()) << "no reason given: " << last;
    EXPECT_EQ(last.substr(last.size() - suffix.size()), suffix) << last;
}

TEST(ProgramExitTest, HelpPrintsTheUsageNamedAfterTheProgram) {
    constexpr const char* FIRST_LINE = "usage: velmora_app [--size WxH] [--show-stats]\n";
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        ChildProcess child({VELMORA_APP_PROGRAM, "--size", "10x10", option, "--bogus"});
        expectCleanEnd(child);
        EXPECT_EQ(child.output().rfind(FIRST_LINE, 0), 0u) << child.output();
        EXPECT_EQ(child.errors(), "");
    }
    // A faulty command line: the reason and the usage go to standard error.
    ChildProcess child({VELMORA_APP_PROGRAM, "--bogus"});
    ASSERT_TRUE(child.wait(PATIENCE));
    EXPECT_EQ(child.ending(), "exited with 2");
    EXPECT_EQ(child.output(), "");
    EXPECT_EQ(child.errors().rfind(std::string("Unknown option \"--bogus\"\n") + FIRST_LINE, 0), 0u)
        << child.errors();
}

// The program in a window of a private X server, as a user meets it: once the
// scene shows, the pointer moves over the window (a touch pass per move), then
// the window is closed in one of the ways a user has: the close, Escape (the
// application's own listener ends its run), the signals that ask a program
// to end (SIGHUP: its terminal closed).
TEST(ProgramExitTest, TheWindowEndsWithStatusZeroOnCloseEscapeAndStopSignals) {
    runner_test::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    // A pixel of the picture's first quadrant, where the whole picture stands.
    constexpr int PROBE_X = PLAIN_X + 40, PROBE_Y = PLAIN_Y + 40;
    const std::uint32_t sceneColor = decodedPicture()->getPixel32(40, 40) & 0xFFFFFF;
    ASSERT_NE(sceneColor, STAGE_COLOR);

    struct Case {
        const char* name;
        std::function<void(WindowUser&, ChildProcess&)> end;
    };
    const Case cases[] = {
        {"close request", [](WindowUser& user, ChildProcess&) { user.requestClose(); }},
        {"Esc", [](WindowUser& user, ChildProcess&) { user.pressKey("Escape"); }},
        {"SIGTERM", [](WindowUser&, ChildProcess& child) { child.signal(SIGTERM); }},
        {"SIGINT", [](WindowUser&, ChildProcess& child) { child.signal(SIGINT); }},
        {"SIGHUP", [](WindowUser&, ChildProcess& child) { child.signal(SIGHUP); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child({VELMORA_APP_PROGRAM});
        WindowUser user;
        ASSERT_TRUE(user.connected());
        // Titled as the application's descriptor says.
        ASSERT_TRUE(user.findWindow("Velmora", PATIENCE)) << child.ending() << "\n"
                                                          << child.errors();
        const auto shownBy = std::chrono::steady_clock::now() + PATIENCE;
        while (user.pixel(PROBE_X, PROBE_Y) != sceneColor && child.running() &&
               std::chrono::steady_clock::now() < shownBy) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_EQ(user.pixel(PROBE_X, PROBE_Y), sceneColor) << child.ending();
        // Over the stage, the picture and the masked box, a few frames apart.
        for (const auto& [x, y] : {std::pair{50, 50}, {PROBE_X, PROBE_Y}, {200, 180}, {60, 500}}) {
            user.movePointer(x, y);
            std::this_thread::sleep_for(100ms);
        }
        c.end(user, child);
        expectCleanEnd(child);
    }
}

// SIGTERM, SIGINT or SIGHUP while the program is still starting, held in its
// window system's set-up (its first connection to the display), ends it
// cleanly as soon as the run begins, as the signal does later on.
TEST(ProgramExitTest, AStopSignalDuringTheStartEndsTheWindowCleanly) {
    runner_test::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        DisplayRelay relay(std::getenv("DISPLAY"));
        ASSERT_NE(relay.display(), "");
        std::optional<ChildProcess> child;
        {
            const ProgramEnvironment held({{"DISPLAY", relay.display().c_str()}});
            child.emplace(std::vector<std::string>{VELMORA_APP_PROGRAM});
        }
        ASSERT_TRUE(relay.waitForConnection(PATIENCE)) << child->ending() << child->errors();
        child->signal(number);
        // The signal reaches the program before it goes on.
        EXPECT_TRUE(signalTaken(*child));
        relay.release();
        expectCleanEnd(*child);
    }
}

// A window run in which errors went uncaught ends with status 1 and says so
// last, as the headless run does. Without a descriptor the window is named
// after the main class.
TEST(ProgramExitTest, AWindowRunWithUncaughtErrorsFailsAndSaysSoLast) {
    runner_test::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    ChildProcess child({FAILING_ROOT_PROGRAM, "raise"});
    WindowUser user;
    ASSERT_TRUE(user.connected());
    ASSERT_TRUE(user.findWindow("Main", PATIENCE)) << child.ending() << "\n" << child.errors();
    ASSERT_TRUE(waitForErrors(child, "Uncaught ")) << child.ending() << "\n" << child.errors();
    user.requestClose();
    const std::string last = lastLineAtEnd(child, 1);
    EXPECT_TRUE(std::regex_match(
        last, std::regex("The run reported [1-9][0-9]* uncaught errors?: the window may not show "
                         "the scene")))
        << child.errors();
}

}  // namespace
