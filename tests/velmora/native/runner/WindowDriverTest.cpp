#include "velmora/native/runner/WindowDriver.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/Class.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Error.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/runner/RunEnd.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/ScriptedWindow.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/setTimeout.h"

namespace {

using runner_test::ScriptedWindow;
using velmora::native::runner::RunEnd;
using velmora::native::runner::Runner;
using velmora::native::runner::WindowDriver;
using velmora::native::runner::WindowEvent;
using velmora::native::utils::EventLoop;
using Kind = WindowEvent::Kind;

WindowEvent event(Kind kind) {
    WindowEvent e;
    e.kind = kind;
    return e;
}
WindowEvent keyDown(std::uint32_t keyCode) {
    WindowEvent e = event(Kind::KEY_DOWN);
    e.keyCode = keyCode;
    return e;
}
WindowEvent resize(std::int32_t width, std::int32_t height) {
    WindowEvent e = event(Kind::RESIZE);
    e.width = width, e.height = height;
    return e;
}

// A runner at 50 frames per second (one every 20 ms) on the manual clock,
// with a plain sprite as its main object; it counts its frames.
struct Fixture {
    std::unique_ptr<Runner> runner;
    ScriptedWindow window;
    int frames = 0;

    Fixture() {
        EventLoop::useManualClock(0);
        runner = std::make_unique<Runner>(40, 30);
        runner->driver().setFrameRate(50);
        runner->start(std::make_shared<velmora::native::Class>(
            "Main", [] { return std::make_shared<velmora::native::display::Sprite>(); }));
        runner->stage()->addEventListener("enterFrame",
                                          velmora::native::Function::of([this] { ++frames; }));
    }
    void listen(const char* type, std::vector<std::string>& into) {
        runner->stage()->addEventListener(
            type, velmora::native::Function::of([this, type, &into] {
                into.push_back(std::string(type) + " at " + std::to_string(EventLoop::now()) +
                               " after frame " + std::to_string(frames));
            }));
    }
};

TEST(WindowDriverTest, FramesFollowTheRateAndEventsArriveBetweenThem) {
    Fixture f;
    std::vector<std::string> seen;
    f.listen("mouseDown", seen);
    f.listen("resize", seen);
    f.window.script = {{30, event(Kind::MOUSE_DOWN)},
                       {30, event(Kind::MOUSE_DOWN)},
                       {45, resize(50, 20)},
                       {70, event(Kind::CLOSE)}};
    WindowDriver driver(*f.runner, f.window);
    driver.run();

    EXPECT_EQ(driver.frames(), 4u);
    EXPECT_EQ(f.frames, 4);
    const std::vector<std::string> expected = {
        "mouseDown at 30.000000 after frame 2",
        "mouseDown at 30.000000 after frame 2",
        "resize at 45.000000 after frame 3",
    };
    EXPECT_EQ(seen, expected);
    // Each frame shows a picture of the stage at its size then, in the stage colour.
    ASSERT_EQ(f.window.shown.size(), 4u);
    const double times[] = {0, 20, 40, 60};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(f.window.shown[i].time, times[i]);
        EXPECT_EQ(f.window.shown[i].width, i < 3 ? 40 : 50);
        EXPECT_EQ(f.window.shown[i].height, i < 3 ? 30 : 20);
        EXPECT_EQ(f.window.shown[i].topLeft, 0xFFFFFFu);
    }
}

// Every key reaches the stage, Escape too; the window's close ends the loop,
// and so does the program's own request (here a listener's, on Q), which the
// run takes: nothing after it is read.
TEST(WindowDriverTest, EveryKeyReachesTheStageAndACloseOrTheProgramsRequestEndsTheLoop) {
    constexpr std::uint32_t ESCAPE = 27, A = 65, Q = 81;
    struct Case {
        std::vector<ScriptedWindow::Timed> script;
        unsigned frames;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {{{5, keyDown(A)}, {25, event(Kind::CLOSE)}}, 2, {"65 after frame 1"}},
        {{{5, keyDown(ESCAPE)}, {25, keyDown(A)}, {45, event(Kind::CLOSE)}},
         3,
         {"27 after frame 1", "65 after frame 2"}},
        {{{5, keyDown(Q)}, {25, keyDown(A)}, {45, event(Kind::CLOSE)}}, 1, {"81 after frame 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        velmora::native::ClassState::resetAll();
        Fixture f;
        std::vector<std::string> keys;
        f.runner->stage()->addEventListener(
            "keyDown", velmora::native::Function::of(
                           [&](std::shared_ptr<velmora::native::events::KeyboardEvent> e) {
                               keys.push_back(std::to_string(e->keyCode()) + " after frame " +
                                              std::to_string(f.frames));
                               if (e->keyCode() == Q) RunEnd::request();
                           }));
        f.window.script = c.script;
        WindowDriver driver(*f.runner, f.window);
        driver.run();
        EXPECT_EQ(driver.frames(), c.frames);
        EXPECT_EQ(keys, c.keys);
        EXPECT_FALSE(RunEnd::requested());
    }
}

// A request to end (the window's close, the program's own) made during a
// frame ends the run after that frame, also when the frames run late and
// events of no interest wait ahead of the request: each of them ends a late
// wait, yet no frame may begin once the run is to end. The frame under way
// finishes and is shown.
TEST(WindowDriverTest, NoFrameBeginsAfterACloseRequest) {
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "the program's request" : "the window's close");
        velmora::native::ClassState::resetAll();
        Fixture f;
        for (int i = 0; i < 3; ++i)
            f.window.script.push_back({0, event(Kind::FOCUS_GAINED), true});
        f.runner->stage()->addEventListener(
            "enterFrame", velmora::native::Function::of([&f, program] {
                // Each frame takes longer than the 20 ms between frames.
                EventLoop::setTime(EventLoop::now() + 30);
                if (f.frames != 2) return;
                if (program) {
                    RunEnd::request();
                } else {
                    f.window.script.push_back({EventLoop::now(), event(Kind::CLOSE)});
                }
            }));
        WindowDriver driver(*f.runner, f.window);
        driver.run();
        EXPECT_EQ(driver.frames(), 2u);
        EXPECT_EQ(f.window.shown.size(), 2u);
        EXPECT_FALSE(RunEnd::requested());
    }
}

// While the window is hidden or minimised no frame runs and nothing is
// shown; once it shows again the frames go on at once, at their rate.
TEST(WindowDriverTest, AHiddenWindowDrawsNothingUntilShown) {
    Fixture f;
    f.window.script = {{5, event(Kind::HIDDEN)},
                       {30, event(Kind::MOUSE_DOWN)},
                       {430, event(Kind::SHOWN)},
                       {470, event(Kind::CLOSE)}};
    WindowDriver driver(*f.runner, f.window);
    driver.run();
    EXPECT_EQ(driver.frames(), 3u);
    std::vector<double> times;
    for (const auto& shown : f.window.shown)
        times.push_back(shown.time);
    EXPECT_EQ(times, (std::vector<double>{0, 430, 450}));
}

volatile sig_atomic_t ownHandlerCalls = 0;
extern "C" void countSignal(int) {
    ownHandlerCalls = ownHandlerCalls + 1;
}

// SIGTERM, SIGINT and SIGHUP end the loop as a close does, while it runs: the frame
// or the event in progress finishes and no frame starts after it. Then the
// handler that was set before is back.
TEST(WindowDriverTest, StopSignalsEndTheLoopWhileItRuns) {
    struct Case {
        int signal;
        const char* raisedBy;  // the listener that raises it
        unsigned frames;
    };
    const Case cases[] = {
        {SIGTERM, "enterFrame", 2}, {SIGINT, "keyDown", 1}, {SIGHUP, "enterFrame", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        velmora::native::ClassState::resetAll();
        struct sigaction own {
        }, before{};
        own.sa_handler = countSignal;
        sigemptyset(&own.sa_mask);
        sigaction(c.signal, &own, &before);
        ownHandlerCalls = 0;

        Fixture f;
        f.runner->stage()->addEventListener(c.raisedBy, velmora::native::Function::of([&f, c] {
                                                if (f.frames == 2 || c.frames == 1) raise(c.signal);
                                            }));
        f.window.script = {{5, keyDown(65)}, {90, event(Kind::CLOSE)}};
        WindowDriver driver(*f.runner, f.window);
        driver.run();
        EXPECT_EQ(driver.frames(), c.frames);
        EXPECT_EQ(f.window.shown.size(), c.frames);
        EXPECT_EQ(ownHandlerCalls, 0);

        raise(c.signal);
        EXPECT_EQ(ownHandlerCalls, 1);
        sigaction(c.signal, &before, nullptr);
    }
}

TEST(WindowDriverTest, ErrorsOfListenersAndTimersAreLoggedAndTheFramesGoOn) {
    Fixture f;
    velmora::native::LogCapture log;
    f.runner->stage()->addEventListener("enterFrame", velmora::native::Function::of([&f] {
                                            if (f.frames == 2)
                                                throw velmora::native::Error("frame failure");
                                        }));
    f.runner->stage()->addEventListener("mouseDown", velmora::native::Function::of([] {
                                            throw velmora::native::Error("input failure");
                                        }));
    velmora::native::utils::setTimeout(
        velmora::native::Function::of([] { throw velmora::native::Error("timer failure"); }), 50);
    f.window.script = {{10, event(Kind::MOUSE_DOWN)}, {90, event(Kind::CLOSE)}};
    WindowDriver driver(*f.runner, f.window);
    driver.run();

    EXPECT_EQ(driver.frames(), 5u);
    EXPECT_EQ(f.window.shown.size(), 5u);
    const std::vector<std::string> expected = {
        "Uncaught Error: input failure",
        "Uncaught Error: frame failure",
        "Uncaught Error: timer failure",
    };
    EXPECT_EQ(log.entries(), expected);
}

TEST(WindowDriverTest, AFloodOfEventsDoesNotHoldTheFrameBack) {
    Fixture f;
    int moves = 0;
    std::vector<int> movesAtFrame;
    f.runner->stage()->addEventListener("mouseMove",
                                        velmora::native::Function::of([&] { ++moves; }));
    f.runner->stage()->addEventListener(
        "enterFrame", velmora::native::Function::of([&] { movesAtFrame.push_back(moves); }));
    for (int i = 0; i < 1000; ++i)
        f.window.script.push_back({0, event(Kind::MOUSE_MOVE)});
    f.window.script.push_back({30, event(Kind::CLOSE)});
    WindowDriver(*f.runner, f.window).run();
    // The first frame was due at once: it waited for 256 events only; the
    // rest came before the next one.
    const std::vector<int> expected = {256, 1000};
    EXPECT_EQ(movesAtFrame, expected);
}

}  // namespace
