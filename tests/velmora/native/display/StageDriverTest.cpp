/*
 * Checks how a StageDriver turns time into frames. runFrame() dispatches one enterFrame to the
 * stage and then runs the timers that are due; run() repeats this at the frame rate until stop()
 * is called or the driver is destroyed. On the manual clock run() moves the time on by itself, so
 * exact times can be compared. Listeners and timers write to the fixture's log, and the order of
 * its entries is the main evidence.
 */
#include "velmora/native/display/StageDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/setTimeout.h"

namespace {

using velmora::native::Function;
using velmora::native::display::Stage;
using velmora::native::display::StageDriver;
using velmora::native::utils::EventLoop;

// Stamps an entry with the clock in whole milliseconds, fractions cut off: an entry made at 20 ms
// reads "frame@20".
std::string at(const std::string& what) {
    return what + "@" + std::to_string(static_cast<int>(EventLoop::now()));
}

class StageDriverTest : public testing::Test {
protected:
    void SetUp() override { EventLoop::useManualClock(); }
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(320, 240);
    std::vector<std::string> log;
};

TEST_F(StageDriverTest, AFrameDispatchesEnterFrameThenRunsDueTimers) {
    StageDriver driver(stage);
    velmora::native::utils::setTimeout(Function::of([this] { log.push_back("early timer"); }), 0);
    // Not due at time 0, so it must stay out of the log below.
    velmora::native::utils::setTimeout(Function::of([this] { log.push_back("later timer"); }), 5);
    stage->addEventListener("enterFrame", Function::of([this] {
                                log.push_back("enterFrame");
                                // Set during the frame with no delay, this timer still runs in the
                                // same frame, after the one that was already waiting.
                                velmora::native::utils::setTimeout(
                                    Function::of([this] { log.push_back("timer from frame"); }), 0);
                            }));
    driver.runFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"enterFrame", "early timer", "timer from frame"}));
    EXPECT_EQ(EventLoop::now(), 0.0);  // a frame on demand does not move the clock
}

TEST_F(StageDriverTest, AFrameStoppedByOneListenerDoesNotStopTheNext) {
    StageDriver driver(stage);
    int frame = 0;
    // Priority 1 puts this listener ahead of the next one, which it could not stop otherwise.
    stage->addEventListener(
        "enterFrame", Function::of([&](const velmora::native::Value& e) {
            if (++frame == 1) e.as<velmora::native::events::Event>()->stopImmediatePropagation();
        }),
        false, 1);
    stage->addEventListener("enterFrame",
                            Function::of([&] { log.push_back(std::to_string(frame)); }));
    driver.runFrame();
    driver.runFrame();
    // Frame 1 never reached the second listener. Frame 2 did, so the stop does not carry over to
    // the next dispatch.
    EXPECT_EQ(log, (std::vector<std::string>{"2"}));
}

TEST_F(StageDriverTest, RunKeepsTheFrameRateOnTheManualClock) {
    StageDriver driver(stage, 50);  // a frame every 20 ms
    // Due between the frames at 20 and 40, so the run has to wake for it rather than leave it to
    // the next frame.
    velmora::native::utils::setTimeout(Function::of([this] { log.push_back(at("timer")); }), 30);
    int frames = 0;
    stage->addEventListener("enterFrame", Function::of([&] {
                                log.push_back(at("frame"));
                                // Called inside the fourth frame, at 3 x 20 = 60 ms, which is then
                                // the last one.
                                if (++frames == 4) driver.stop();
                            }));
    driver.run();
    EXPECT_EQ(
        log, (std::vector<std::string>{"frame@0", "frame@20", "timer@30", "frame@40", "frame@60"}));
    EXPECT_FALSE(driver.running());
}

TEST_F(StageDriverTest, ALateFrameMovesTheScheduleOnWithoutCatchingUp) {
    StageDriver driver(stage, 50);
    int frames = 0;
    stage->addEventListener(
        "enterFrame", Function::of([&] {
            log.push_back(at("frame"));
            ++frames;
            if (frames == 2) EventLoop::setTime(EventLoop::now() + 45);  // a slow frame: 20 -> 65
            if (frames == 4) driver.stop();
        }));
    driver.run();
    // The frame due at 40 runs late at 65, and no extra frame makes up for 60. The next follows a
    // full 20 ms after the late one, at 85, not at 80 on the old schedule.
    EXPECT_EQ(log, (std::vector<std::string>{"frame@0", "frame@20", "frame@65", "frame@85"}));
}

TEST_F(StageDriverTest, FramesCannotNestAndAnErrorEndsOnlyItsFrame) {
    StageDriver driver(stage);
    bool fail = true;
    stage->addEventListener("enterFrame", Function::of([&] {
                                // Both entry points refuse while a frame is running, and the
                                // refusal leaves that frame undisturbed.
                                EXPECT_THROW(driver.runFrame(),
                                             velmora::native::IllegalOperationError);
                                EXPECT_THROW(driver.run(), velmora::native::IllegalOperationError);
                                log.push_back("frame");
                                if (fail) throw std::runtime_error("listener failed");
                            }));
    EXPECT_THROW(driver.runFrame(), std::runtime_error);
    fail = false;
    // Would be refused as nested if the error had left the driver marked as inside a frame.
    driver.runFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"frame", "frame"}));
}

// A listener destroys the driver whose frame it runs (the frame's event
// went with it): that frame ends with its timers, and a run ends there.
TEST_F(StageDriverTest, AListenerMayDestroyTheDriverRunningItsFrame) {
    struct Case {
        const char* name;
        bool run;
    };
    for (const Case& c : {Case{"one frame", false}, Case{"a run", true}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto driver = std::make_unique<StageDriver>(stage);
        // The listener empties the unique_ptr while the call is still running, so the call goes
        // through a plain pointer.
        StageDriver* const raw = driver.get();
        const auto listener = Function::of([&](const velmora::native::Value& e) {
            // Set before the driver goes: the frame must still run this timer afterwards.
            velmora::native::utils::setTimeout(Function::of([this] { log.push_back("timer"); }), 0);
            driver.reset();
            // Read after the driver is gone, so the event has to outlive it.
            log.push_back(e.as<velmora::native::events::Event>()->type());
        });
        stage->addEventListener("enterFrame", listener);
        if (c.run) {
            raw->run();
        } else {
            raw->runFrame();
        }
        // The stage is shared by both cases; a listener left on it would run again in the second.
        stage->removeEventListener("enterFrame", listener);
        EXPECT_FALSE(driver);
        EXPECT_EQ(log, (std::vector<std::string>{"enterFrame", "timer"}));
        // The clock has not moved, so the run ended without waiting for another frame.
        EXPECT_EQ(EventLoop::now(), 0.0);
    }
}

TEST_F(StageDriverTest, RefusesANullStageAndFrameRatesOutOfRange) {
    EXPECT_THROW(StageDriver(nullptr), velmora::native::TypeError);
    StageDriver driver(stage);
    // 0.009 and 1000.5 lie just outside the accepted range of 0.01 to 1000; NaN and infinity are
    // refused as well.
    for (double rate : {0.0, 0.009, -1.0, 1000.5, std::numeric_limits<double>::quiet_NaN(),
                        static_cast<double>(INFINITY)}) {
        EXPECT_THROW(driver.setFrameRate(rate), velmora::native::ArgumentError) << rate;
    }
    // The refused rates have left the default in place.
    EXPECT_EQ(driver.frameRate(), 60.0);
    // Both ends of the range are accepted.
    driver.setFrameRate(0.01);
    driver.setFrameRate(1000);
    EXPECT_EQ(driver.frameRate(), 1000.0);
}

}  // namespace
