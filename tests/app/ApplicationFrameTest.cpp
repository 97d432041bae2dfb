#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AllocationCount.h"
#include "app/DisposeInstances.h"
#include "app/ExpectedFrame.h"
#include "app/Main.h"
#include "app/installApplicationDescriptor.h"
#include "velmora/core/Velmora.h"
#include "velmora/native/display/ImageDecoder.h"
#include "velmora/native/runner/HeadlessDriver.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/RunnerOptions.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/native/utils/UncaughtErrors.h"

namespace {

using namespace app_test;
using velmora::core::Velmora;

// The program's headless mode, as the run command starts it: the PNG that it
// writes shows, exactly, the stage colour with the picture's top-left
// 150 x 80 at (150, 150) and nothing more of it around that box, and the
// whole picture at (300, 150). The GPU path draws the opaque picture 1:1
// from mipmap level 0, through the mask's render textures and directly, so
// not one bit may change.
// The program's headless run with these options after "--headless --frames 3
// --png FILE", as main() starts it; the PNG it wrote, decoded.
std::shared_ptr<velmora::native::display::BitmapData> runHeadless(
    std::vector<std::string> arguments) {
    app::installApplicationDescriptor();
    const std::string png = ::testing::TempDir() + "app_frame_" + std::to_string(getpid()) + ".png";
    const auto removePng = velmora::native::utils::ScopeGuard([&] { std::remove(png.c_str()); });
    arguments.insert(arguments.begin(), {"--headless", "--frames", "3", "--png", png});

    std::ostringstream errors;
    const int status = velmora::native::runner::HeadlessDriver::run(
        velmora::native::runner::RunnerOptions::parse(arguments), app::Main::classObject(), errors);
    EXPECT_EQ(status, 0) << errors.str();
    std::ifstream in(png, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return velmora::native::display::ImageDecoder::decode(bytes);
}

TEST(ApplicationFrameTest, TheHeadlessFrameShowsThePictureMaskedAndWhole) {
    const auto cleanup = disposeInstancesAtEnd();
    const auto frame = runHeadless({});
    ASSERT_EQ(frame->width(), STAGE_WIDTH);
    ASSERT_EQ(frame->height(), STAGE_HEIGHT);
    const auto difference = compareFrame(expectedFrame(*decodedPicture()), [&](int x, int y) {
        return frame->getPixel32(x, y) & 0xFFFFFF;
    });
    EXPECT_EQ(difference.count, 0) << difference;
}

// With --show-stats the same frame carries the statistics overlay at the top
// left, 50 x 25: drawn without blending, its pixels are the black background
// or the white glyphs (from x = 2 on); everything else is unchanged.
TEST(ApplicationFrameTest, WithShowStatsTheOverlaySitsAtTheTopLeftOfTheSameFrame) {
    const auto cleanup = disposeInstancesAtEnd();
    const auto frame = runHeadless({"--show-stats"});
    ASSERT_EQ(frame->width(), STAGE_WIDTH);
    constexpr int OVERLAY_WIDTH = 50, OVERLAY_HEIGHT = 25;
    auto expected = expectedFrame(*decodedPicture());
    int white = 0, other = 0, whiteBeforeTheText = 0;
    for (int y = 0; y < OVERLAY_HEIGHT; ++y) {
        for (int x = 0; x < OVERLAY_WIDTH; ++x) {
            const std::uint32_t rgb = frame->getPixel32(x, y) & 0xFFFFFF;
            expected.rgb[std::size_t(y) * STAGE_WIDTH + x] = rgb;  // checked here instead
            if (rgb == 0xFFFFFF) {
                ++white;
                if (x < 2) ++whiteBeforeTheText;
            } else if (rgb != 0) {
                ++other;
            }
        }
    }
    EXPECT_GT(white, 40);  // three lines of glyphs
    EXPECT_EQ(other, 0);
    EXPECT_EQ(whiteBeforeTheText, 0);
    const auto difference =
        compareFrame(expected, [&](int x, int y) { return frame->getPixel32(x, y) & 0xFFFFFF; });
    EXPECT_EQ(difference.count, 0) << difference;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime (its header is not installed): the bytes of the
// blocks allocated and not freed (those waiting in its quarantine count as
// freed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
// Under the address sanitizer the resident size also holds the shadow of
// every address that its allocator hands out anew, which depends on what
// earlier tests allocated: there the allocator's own count stands for it.
constexpr bool MEASURE_RESIDENT = false;
#else
constexpr bool MEASURE_RESIDENT = true;
#endif

// The bytes of the blocks that the process (the driver included) holds
// from the C library's allocator: a block kept per frame shows here even
// where it fills a hole that an earlier test left in the heap.
std::uint64_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The process's resident size, with the free pages of the heap given back
// first, so that how earlier tests shaped the heap does not count.
std::uint64_t residentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Ten thousand frames of the application, headless: once warm, the frames
// allocate nothing, and both the bytes held from the allocator (the
// driver's included) and the resident size (not under the address
// sanitizer) at frame 10,000 are at most 256 KiB above those at frame
// 1,000 (a block of 32 bytes kept per frame exceeds it). Neither measure
// depends on the heap that earlier tests in the process left behind.
TEST(ApplicationFrameTest, TenThousandFramesKeepMemoryFlat) {
    constexpr std::uint64_t MARGIN = 256 << 10;
    app::installApplicationDescriptor();
    velmora::native::utils::EventLoop::useManualClock();
    velmora::native::runner::Runner runner(STAGE_WIDTH, STAGE_HEIGHT);
    const auto cleanup = disposeInstancesAtEnd();
    runner.start(app::Main::classObject());

    velmora::native::runner::HeadlessDriver::runFrames(runner, 1000);
    ASSERT_EQ(runner.presentedFrames(), 999u);  // the first frame comes before the context
    const std::uint64_t residentAt1000 = residentBytes();
    const std::uint64_t allocatedAt1000 = allocatedBytes();
    const std::uint64_t allocationsAt1000 = allocationCount();

    velmora::native::runner::HeadlessDriver::runFrames(runner, 9000);
    const std::uint64_t allocations = allocationCount() - allocationsAt1000;
    const std::uint64_t allocatedAt10000 = allocatedBytes();
    const std::uint64_t residentAt10000 = residentBytes();

    EXPECT_EQ(runner.presentedFrames(), 9999u);
    EXPECT_EQ(velmora::native::utils::UncaughtErrors::count(), 0u);
    EXPECT_EQ(allocations, 0u);
    EXPECT_LE(allocatedAt10000, allocatedAt1000 + MARGIN)
        << "allocated at frame 1,000: " << allocatedAt1000 << " bytes, at 10,000 "
        << allocatedAt10000;
    if (MEASURE_RESIDENT) {
        EXPECT_LE(residentAt10000, residentAt1000 + MARGIN)
            << "resident size at frame 1,000: " << residentAt1000 << " bytes, at 10,000 "
            << residentAt10000;
    }
}

}  // namespace
