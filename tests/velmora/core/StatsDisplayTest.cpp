// The statistics display's figures: frames per second from the frames it
// hears on the stage, the memory figure, the draw count less its own two
// draws, each written as the host's fixed-point formatting writes it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/core/StatsDisplay.h"
#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/Stage.h"
#include "velmora/native/system/System.h"
#include "velmora/text/TextField.h"

namespace {

using velmora::core::StatsDisplay;
using velmora::core::Velmora;

class StatsDisplayTest : public coretest::HeadlessStage {
protected:
    void SetUp() override {
        HeadlessStage::SetUp();
        velmora = make();
        settle();
        velmora::native::system::System::setTotalMemory(10485760);
        stats = StatsDisplay::create();
    }
    void frames(int count, double passedTime) {
        for (int i = 0; i < count; ++i)
            velmora->stage()->advanceTime(passedTime);
    }
    // The display's text field's text.
    static std::string text(const StatsDisplay& stats) {
        const auto field =
            std::dynamic_pointer_cast<velmora::text::TextField>(stats.getChildAt(-1));
        return field ? field->text() : "(no text field)";
    }
    // The first line, "FPS: ...".
    static std::string fpsLine(const StatsDisplay& stats) {
        const std::string all = text(stats);
        return all.substr(0, all.find('\n'));
    }

    std::shared_ptr<Velmora> velmora;
    std::shared_ptr<StatsDisplay> stats;
};

TEST_F(StatsDisplayTest, OnEntryNoRateAndTheWholeDrawCount) {
    stats->setDrawCount(7);
    velmora->stage()->addChild(stats);
    EXPECT_EQ(text(*stats), "FPS: 0.0\nMEM: 10.0\nDRW: 7");
}

// Frames of zero time count; the frame that passes 0.5 s updates.
TEST_F(StatsDisplayTest, TheRateOfTheFramesThatPassedHalfASecond) {
    struct Case {
        int zeroFrames;
        int frames;
        double passedTime;
        const char* line;
    };
    const Case cases[] = {
        {0, 31, 1.0 / 60, "FPS: 60.0"},  // 31/60 s > 0.5 s with the 31st
        {119, 1, 1.0, "FPS: 120"},       // no decimal from 100 on
        {2498, 1, 25.0, "FPS: 100.0"},   // 99.96 is below 100, then rounds up
        {0, 1, 4.0, "FPS: 0.3"},         // 0.25: a half rounds up
        {200, 1, 2.0, "FPS: 101"},       // 100.5 likewise
        {0, 1, 0.75, "FPS: 1.3"},        // 1.333...
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        stats = StatsDisplay::create();
        velmora->stage()->addChild(stats);
        frames(c.zeroFrames, 0);
        frames(c.frames - 1, c.passedTime);
        EXPECT_EQ(fpsLine(*stats), "FPS: 0.0");
        frames(1, c.passedTime);
        EXPECT_EQ(fpsLine(*stats), c.line);
        stats->removeFromParent(true);
    }
}

TEST_F(StatsDisplayTest, ExactlyHalfASecondDoesNotUpdate) {
    velmora->stage()->addChild(stats);
    frames(2, 0.25);
    EXPECT_EQ(fpsLine(*stats), "FPS: 0.0");
    frames(1, 0.0);
    EXPECT_EQ(fpsLine(*stats), "FPS: 0.0");
    frames(1, 0.001);
    EXPECT_EQ(fpsLine(*stats), "FPS: 8.0");  // 4 frames in 0.501 s is 7.98
}

TEST_F(StatsDisplayTest, MemoryInMegabytesOfTheFixedFactor) {
    struct Case {
        std::uint32_t bytes;
        const char* line;
    };
    const Case cases[] = {
        {10485760, "MEM: 10.0"},  // 10.0034...
        {0, "MEM: 0.0"},
        {104857600, "MEM: 100"},     // 100.03...
        {4294967295u, "MEM: 4097"},  // 4097.39...
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        velmora::native::system::System::setTotalMemory(c.bytes);
        stats->update();
        EXPECT_NE(text(*stats).find(std::string("\n") + c.line + "\n"), std::string::npos)
            << text(*stats);
    }
}

TEST_F(StatsDisplayTest, TheDrawCountLessItsOwnTwoOnceTimePassed) {
    velmora->stage()->addChild(stats);
    stats->setDrawCount(7);
    frames(31, 1.0 / 60);
    EXPECT_EQ(text(*stats), "FPS: 60.0\nMEM: 10.0\nDRW: 5");
    // Kept as it is counted, also below 0.
    stats->setDrawCount(0);
    frames(31, 1.0 / 60);
    EXPECT_EQ(text(*stats), "FPS: 60.0\nMEM: 10.0\nDRW: -2");
}

// The text follows the figures only at an update.
TEST_F(StatsDisplayTest, TheTextChangesOnlyAtUpdates) {
    velmora->stage()->addChild(stats);
    velmora::native::system::System::setTotalMemory(20971520);
    stats->setDrawCount(9);
    frames(30, 1.0 / 60);
    EXPECT_EQ(text(*stats), "FPS: 0.0\nMEM: 10.0\nDRW: 0");
    frames(1, 1.0 / 60);
    EXPECT_EQ(text(*stats), "FPS: 60.0\nMEM: 20.0\nDRW: 7");
}

TEST_F(StatsDisplayTest, RemovalStopsTheUpdatesAndReentryStartsAfresh) {
    velmora->stage()->addChild(stats);
    frames(20, 1.0 / 60);
    stats->removeFromParent();
    EXPECT_FALSE(stats->hasEventListener("enterFrame"));
    // The stage's frames no longer reach it.
    frames(20, 1.0 / 60);
    EXPECT_EQ(fpsLine(*stats), "FPS: 0.0");

    stats->setDrawCount(4);
    velmora->stage()->addChild(stats);
    EXPECT_EQ(text(*stats), "FPS: 0.0\nMEM: 10.0\nDRW: 4");
    frames(11, 1.0 / 60);  // 31 frames had the count gone on
    EXPECT_EQ(fpsLine(*stats), "FPS: 0.0");
    frames(20, 1.0 / 60);
    EXPECT_EQ(fpsLine(*stats), "FPS: 60.0");
}

// A frame time that is no number would stop the sum from passing the interval.
TEST_F(StatsDisplayTest, AFrameOfNoTimeIsPassedOver) {
    velmora->stage()->addChild(stats);
    frames(1, std::nan(""));
    frames(31, 1.0 / 60);
    EXPECT_EQ(fpsLine(*stats), "FPS: 60.0");
}

}  // namespace
