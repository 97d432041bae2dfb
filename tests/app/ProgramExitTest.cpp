#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/ChildProcess.h"
#include "app/ExpectedFrame.h"
#include "app/WindowUser.h"
#include "native/runner/sdl/XvfbServer.h"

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
// the window is closed in one of the ways a user has.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child({VELMORA_APP_PROGRAM});
        WindowUser user;
        ASSERT_TRUE(user.connected());
        ASSERT_TRUE(user.findWindow("Main", PATIENCE)) << child.ending() << "\n" << child.errors();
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

}  // namespace
