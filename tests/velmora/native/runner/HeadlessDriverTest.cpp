/*
 * Runs a small test scene without a window and checks what comes out: the exit status, the error
 * text, the frames counted and the PNG picture. Most tests go through the whole run, from the main
 * class to the written file; two drive a runner frame by frame on a clock they set themselves. The
 * scene reports through a shared record, which also tells it at which frame to fail. The number of
 * drawn frames is part of the picture's colour, so the file can be checked against the record.
 */
#include "velmora/native/runner/HeadlessDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "velmora/native/Class.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/ImageDecoder.h"
#include "velmora/native/runner/RunEnd.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/RunnerOptions.h"
#include "velmora/native/runner/TestScene.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/UncaughtErrors.h"
#include "velmora/native/utils/setTimeout.h"

namespace {

using velmora::native::runner::HeadlessDriver;
using velmora::native::runner::RunnerOptions;
using namespace runner_test;

// A PNG file of the test's own, removed afterwards.
struct TempPng {
    // The process id and the test's name keep tests that run side by side from sharing a file. The
    // name comes from the test under way, so an object of this type must be created inside a test
    // body.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("runner_" + std::to_string(::getpid()) + "_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
                           .string();
    // The result is ignored because some runs end without writing the file.
    ~TempPng() { std::remove(path.c_str()); }

    std::shared_ptr<velmora::native::display::BitmapData> read() const {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses round the first argument are needed: without them the line would
        // declare a function instead of a vector.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        return velmora::native::display::ImageDecoder::decode(bytes);
    }
};

RunnerOptions headless(int frames, const std::string& png, int width, int height) {
    RunnerOptions options;
    options.headless = true;
    options.frames = frames;
    options.png = png;
    options.width = width;
    options.height = height;
    return options;
}

// The scene's picture after `drawn` frames: the stage colour in the margin,
// the GPU layer's clear colour inside, the red box over it.
void expectScene(const velmora::native::display::BitmapData& image, int drawn) {
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 48);
    struct Probe {
        int x, y;
        std::uint32_t argb;
    };
    // The count of drawn frames fills the red channel: 4 gives 0xFF0480FF. A picture from an
    // earlier or later frame therefore fails the probes inside the layer.
    const std::uint32_t layer = 0xFF0080FFu | std::uint32_t(drawn) << 16;
    // The probes sit in pairs on both sides of an edge, so a shift by one pixel shows. With 64 by
    // 48 pixels the last column is 63 and the last row 47; the layer has the same margin on
    // opposite sides, which makes 63 - LAYER_X its last column.
    const Probe probes[] = {
        {0, 0, 0xFF000000u | STAGE_COLOR},
        {LAYER_X - 1, 20, 0xFF000000u | STAGE_COLOR},
        {63 - LAYER_X + 1, 20, 0xFF000000u | STAGE_COLOR},
        {20, LAYER_Y - 1, 0xFF000000u | STAGE_COLOR},
        {20, 47 - LAYER_Y + 1, 0xFF000000u | STAGE_COLOR},
        {LAYER_X, LAYER_Y, layer},
        {63 - LAYER_X, 47 - LAYER_Y, layer},
        {40, 30, layer},
        {BOX_X, BOX_Y, 0xFF000000u | BOX_COLOR},
        {BOX_X + BOX_WIDTH - 1, BOX_Y + BOX_HEIGHT - 1, 0xFF000000u | BOX_COLOR},
        {BOX_X + BOX_WIDTH, BOX_Y, layer},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(image.getPixel32(p.x, p.y), p.argb) << p.x << "," << p.y;
    }
}

TEST(HeadlessDriverTest, WritesTheOverlayOverTheLastPresentedFrameAsPng) {
    TempPng png;
    auto record = std::make_shared<SceneRecord>();
    std::ostringstream errors;
    const int status =
        HeadlessDriver::run(headless(5, png.path, 64, 48), TestScene::makeClass(record), errors);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors.str(), "");
    // The context arrived with the first frame's timers: four frames drew.
    EXPECT_EQ(record->frames, 5);
    EXPECT_EQ(record->drawn, 4);
    expectScene(*png.read(), 4);
}

TEST(HeadlessDriverTest, FramesRunOneIntervalApartOnTheManualClock) {
    auto record = std::make_shared<SceneRecord>();
    velmora::native::runner::Runner runner(64, 48);
    // 40 frames a second makes an interval of 1000 / 40 = 25 ms, hence the frame times 0, 25, 50
    // and 75.
    runner.driver().setFrameRate(40);
    // Set before the scene starts and the timer is made, so that both count from 0 and no real
    // time enters the result.
    velmora::native::utils::EventLoop::useManualClock(0);
    runner.start(TestScene::makeClass(record));
    std::vector<double> timerTimes;
    // Due at 30, between the frames at 25 and 50. Time moves in whole intervals here, so the
    // callback reads 50.
    velmora::native::utils::setTimeout(
        velmora::native::Function::of(
            [&] { timerTimes.push_back(velmora::native::utils::EventLoop::now()); }),
        30);
    HeadlessDriver::runFrames(runner, 4);
    const std::vector<double> frameTimes = {0, 25, 50, 75};
    EXPECT_EQ(record->frameTimes, frameTimes);
    // A timer runs with the first frame at or after its time.
    EXPECT_EQ(timerTimes, std::vector<double>{50});
}

// The program's request to end, made during a frame (or before the first),
// ends the frames after that one; the run takes the request, so the next
// runs in full.
TEST(HeadlessDriverTest, TheProgramsRequestEndsTheFramesAfterTheOneUnderWay) {
    for (const int requestAt : {3, 0}) {
        SCOPED_TRACE(requestAt);
        auto record = std::make_shared<SceneRecord>();
        velmora::native::runner::Runner runner(64, 48);
        velmora::native::utils::EventLoop::useManualClock(0);
        runner.start(TestScene::makeClass(record));
        int frames = 0;
        // With the request already standing, the first call must run no frame at all. The listener
        // does not ask again in this case, since its count is 1 or more whenever it compares.
        if (requestAt == 0) velmora::native::runner::RunEnd::request();
        runner.stage()->addEventListener("enterFrame", velmora::native::Function::of([&] {
                                             if (++frames == requestAt) {
                                                 velmora::native::runner::RunEnd::request();
                                             }
                                         }));
        // Allows 10 frames, so stopping at 3 or at 0 can come from the request alone.
        HeadlessDriver::runFrames(runner, 10);
        EXPECT_EQ(frames, requestAt);
        EXPECT_FALSE(velmora::native::runner::RunEnd::requested());
        // The count goes on from the earlier call: 3 becomes 5 and 0 becomes 2. A request left
        // standing would have held it back.
        HeadlessDriver::runFrames(runner, 2);
        EXPECT_EQ(frames, requestAt + 2);
    }
}

TEST(HeadlessDriverTest, EndsWithTheFailureAndItsMessage) {
    struct Case {
        const char* name;
        std::shared_ptr<velmora::native::Class> mainClass;
        bool writable;
        int fatalAtFrame;
        const char* message;
        bool pngWritten;
    };
    // One record serves all the cases because the scene's class is made once and holds on to it.
    // Each case resets its contents and does not replace the object.
    auto record = std::make_shared<SceneRecord>();
    const auto scene = TestScene::makeClass(record);
    const auto nothing = std::make_shared<velmora::native::Class>("app::Nothing", nullptr);
    const Case cases[] = {
        {"fatal", scene, true, 3, "Fatal error: The scene cannot go on\n", true},
        {"no start", nothing, true, 0,
         "The application failed to start: ArgumentError: Invalid main class: app::Nothing\n",
         false},
        {"unwritable", scene, false, 0, "", false},
    };
    for (const Case& c : cases) {
        velmora::native::ClassState::resetAll();
        *record = SceneRecord();
        // Must follow the reset, which would wipe it. A frame number of 0 stands for no fatal
        // error.
        record->fatalAtFrame = c.fatalAtFrame;
        TempPng png;
        // The directory does not exist, so opening the file for writing fails after the frames
        // have run.
        const std::string path = c.writable ? png.path : "/nonexistent-dir/out.png";
        std::ostringstream errors;
        EXPECT_EQ(HeadlessDriver::run(headless(5, path, 64, 48), c.mainClass, errors), 1) << c.name;
        if (c.writable) {
            EXPECT_EQ(errors.str(), c.message) << c.name;
        } else {
            // A search from the end that may start no later than position 0 is a test for a
            // prefix. Beyond that prefix only the path is required, and the rest of the wording
            // stays free.
            EXPECT_EQ(errors.str().rfind("IOError: ", 0), 0u) << errors.str();
            EXPECT_NE(errors.str().find("/nonexistent-dir/out.png"), std::string::npos)
                << errors.str();
        }
        // Looks at the temporary path in every case: a run that failed to start must leave no file
        // behind.
        EXPECT_EQ(std::filesystem::exists(png.path), c.pngWritten) << c.name;
        if (c.pngWritten) {
            // The fatal error stopped nothing here: every frame ran and drew.
            expectScene(*png.read(), 4);
        }
    }
}

// The frame is written all the same, but the run fails and its last line
// says why, so that a script does not take the frame for a good one.
TEST(HeadlessDriverTest, AListenersErrorIsLoggedAndTheNextFrameStillRenders) {
    TempPng png;
    auto record = std::make_shared<SceneRecord>();
    // The throwing frame is the last but one of six, so a good frame follows it and the file shows
    // that one.
    record->throwAtFrame = 5;
    // In place before the run, so that it catches the error logged during it.
    velmora::native::LogCapture log;
    std::ostringstream errors;
    EXPECT_EQ(
        HeadlessDriver::run(headless(6, png.path, 64, 48), TestScene::makeClass(record), errors),
        1);
    // The two outputs differ: this stream gets the closing summary with the count and the file,
    // while the log gets the error's own text.
    EXPECT_EQ(errors.str(), "The run reported 1 uncaught error: the frame in " + png.path +
                                " may not show the scene\n");
    EXPECT_EQ(log.entries(), std::vector<std::string>{"Uncaught Error: Scene failure"});
    // Frames 2, 3, 4 and 6 drew; the picture is the one of frame 6.
    EXPECT_EQ(record->drawn, 4);
    expectScene(*png.read(), 4);
}

}  // namespace
