#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "app/ChildProcess.h"
#include "app/WindowUser.h"
#include "velmora/native/runner/sdl/XvfbServer.h"

namespace {

using namespace app_test;
using namespace std::chrono_literals;

// Generous: a sanitized program starts slowly on a loaded machine.
constexpr auto PATIENCE = std::chrono::milliseconds(120s);
constexpr std::uint32_t GREEN = 0x00A000, RED = 0xC00000;

// Waits until the window's pixel at (x, y) has that colour, each channel
// within 8 (the GPU rounds blended colours), or the program ended.
bool waitForColour(WindowUser& user, const ChildProcess& child, int x, int y,
                   std::uint32_t colour) {
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    do {
        const std::uint32_t seen = user.pixel(x, y);
        bool close = true;
        for (const int shift : {16, 8, 0}) {
            close = close && std::abs(int(seen >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= 8;
        }
        if (close) return true;
        std::this_thread::sleep_for(50ms);
    } while (child.running() && std::chrono::steady_clock::now() < end);
    return false;
}

// The full path of a program on PATH, "" when there is none.
std::string onPath(const std::string& name) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The guide's game in a window as a player meets it: Enter plays, Escape goes
// back to the menu and the game runs on; the window made larger than the
// largest back buffer (2048) still shows the game, scaled up (the game's
// stage follows the window, held at 2048 x 1152 for 3840 x 2160, so the
// stage's point (400, 300) shows at (750, 562)); Escape on the menu ends the
// game's run, with status 0 and nothing on standard error but the log.
TEST(GameWindowTest, EscapeGoesBackToTheMenuAndALargeWindowShowsTheGame) {
    runner_test::XvfbServer server("4000x2300x24");
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    ChildProcess child({GAME_PROGRAM});
    WindowUser user;
    ASSERT_TRUE(user.connected());
    ASSERT_TRUE(user.findWindow("Main", PATIENCE)) << child.ending() << "\n" << child.errors();
    // The menu's button, once it stands.
    ASSERT_TRUE(waitForColour(user, child, 400, 300, GREEN)) << child.ending() << child.errors();
    user.pressKey("Return");
    ASSERT_TRUE(waitForColour(user, child, 400, 300, RED)) << "no ship: " << child.errors();
    user.pressKey("Escape");
    ASSERT_TRUE(waitForColour(user, child, 400, 300, GREEN)) << "no menu: " << child.errors();
    EXPECT_TRUE(child.running());

    user.resize(3840, 2160);
    EXPECT_TRUE(waitForColour(user, child, 750, 562, GREEN))
        << "the large window shows no menu: " << child.errors();
    user.pressKey("Return");
    EXPECT_TRUE(waitForColour(user, child, 750, 562, RED))
        << "the large window shows no ship: " << child.errors();
    // Escape: the menu again; Escape on the menu ends the game.
    user.pressKey("Escape");
    EXPECT_TRUE(waitForColour(user, child, 750, 562, GREEN)) << child.errors();
    user.pressKey("Escape");
    ASSERT_TRUE(child.wait(PATIENCE)) << child.ending();
    EXPECT_EQ(child.ending(), "exited with 0") << child.errors();
    std::istringstream lines(child.errors());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("[Velmora] ", 0), 0u) << child.errors();
}

// On a German layout every key reaches the program with the character it
// types there: 'ö' (a key that a US layout does not have, in the place of
// ';'), Shift+7 types '/', and 'z' sits where a US layout has 'y'.
TEST(GameWindowTest, KeysOfAnotherLayoutReachTheProgramWithTheirCharacters) {
    runner_test::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << "No X server for the window test: " << server.failure();
    const std::string setxkbmap = onPath("setxkbmap");
    if (setxkbmap.empty()) GTEST_SKIP() << "No setxkbmap (scripts/setup.sh installs x11-xkb-utils)";
    ChildProcess layout({setxkbmap, "de"});
    ASSERT_TRUE(layout.wait(PATIENCE));
    if (layout.ending() != "exited with 0") {
        GTEST_SKIP() << "The German layout cannot be set: " << layout.errors();
    }
    ChildProcess child({KEY_LOG_PROGRAM});
    WindowUser user;
    ASSERT_TRUE(user.connected());
    ASSERT_TRUE(user.findWindow("Keys", PATIENCE)) << child.ending() << "\n" << child.errors();
    // Keys typed before the program has shown its first frame were seen
    // lost on a loaded machine: the user types at a window that shows
    // something.
    const auto end = std::chrono::steady_clock::now() + PATIENCE;
    while (child.output() != "ready\n" && !child.wait(50ms) &&
           std::chrono::steady_clock::now() < end) {
    }
    ASSERT_EQ(child.output(), "ready\n") << child.ending() << "\n" << child.errors();
    const unsigned int SHIFT = 1;
    user.pressKey("odiaeresis");
    user.pressKey("7", SHIFT);
    user.pressKey("z");
    user.pressKey("Escape");
    user.requestClose();
    ASSERT_TRUE(child.wait(PATIENCE)) << child.ending();
    EXPECT_EQ(child.ending(), "exited with 0") << child.errors();
    EXPECT_EQ(child.output(),
              "ready\n"
              "keyDown 186 246\n"
              "keyDown 55 47\n"
              "keyDown 90 122\n"
              "keyDown 27 27\n");
}

}  // namespace
