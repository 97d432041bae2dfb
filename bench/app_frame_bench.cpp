// The application's frame, headless at 800 x 600, as the runner drives it:
// the native stage's "enterFrame" (the framework's advance and render, the
// pixel mask's two passes into render textures, the present with its
// read-back into the runner's frame), then the due timers. Run with the mask
// (Arg 1) and with the mask taken off the mask box (Arg 0: the same two
// images drawn plainly). Counters over the 300 frames:
// - mean_ms and p95_ms: wall time per frame;
// - draws_stats: the draw calls of the application's frame as the
//   statistics display counts them (its own two draws taken off), read in
//   a few frames with the overlay on after the timed ones;
// - draws_gpu: the context's draw calls per frame, the render-texture passes
//   included;
// - allocs_per_frame: heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/GameScene.h"
#include "app/Main.h"
#include "app/installApplicationDescriptor.h"
#include "support/AllocationCounter.h"
#include "velmora/core/StatsDisplay.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Stage.h"
#include "velmora/extensions/PixelMaskDisplayObject.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/runner/HeadlessDriver.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/utils/EventLoop.h"

namespace {

constexpr int FRAMES = 300;

void BM_ApplicationFrame(benchmark::State& state) {
    const bool masked = state.range(0) != 0;
    velmora::native::utils::EventLoop::useManualClock(0);
    app::installApplicationDescriptor();
    velmora::native::runner::Runner runner(800, 600);
    runner.start(app::Main::classObject());
    velmora::native::runner::HeadlessDriver::runFrames(runner, 2);  // the context, then the scene
    const auto velmora = velmora::core::Velmora::all().back();
    if (!masked) {
        auto maskBox = std::dynamic_pointer_cast<velmora::extensions::PixelMaskDisplayObject>(
            std::static_pointer_cast<app::GameScene>(velmora->root())->getChildAt(0));
        maskBox->setMask(nullptr);
    }
    const double interval = 1000.0 / runner.driver().frameRate();
    const auto frame = [&] {
        velmora::native::utils::EventLoop::setTime(velmora::native::utils::EventLoop::now() +
                                                   interval);
        runner.runFrame();
    };
    for (int i = 0; i < 10; ++i)
        frame();

    std::vector<double> times;
    times.reserve(FRAMES);
    const auto& counters = velmora->context()->counters();
    const std::uint64_t drawsBefore = counters.drawCalls;
    const long long allocationsBefore = bench_support::gAllocations.load();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    const double frames = static_cast<double>(times.size());
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench_support::gAllocations.load() - allocationsBefore) / frames;
    state.counters["draws_gpu"] = static_cast<double>(counters.drawCalls - drawsBefore) / frames;

    // The overlay is the stage's topmost child; the main class hands it each
    // frame's count, its own background and text included.
    velmora->setShowStats(true);
    for (int i = 0; i < 3; ++i)
        frame();
    const auto& stage = velmora->stage();
    const auto stats = std::dynamic_pointer_cast<velmora::core::StatsDisplay>(
        stage->getChildAt(stage->numChildren() - 1));
    if (!stats) state.SkipWithError("no statistics display on the stage");
    state.counters["draws_stats"] = stats ? stats->drawCount() - 2 : -1;
    double sum = 0;
    for (double t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    state.counters["mean_ms"] = sum / frames;
    state.counters["p95_ms"] = times[static_cast<std::size_t>(0.95 * (frames - 1) + 0.5)];
    velmora->dispose();
}

}  // namespace

BENCHMARK(BM_ApplicationFrame)
    ->ArgName("mask")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(FRAMES)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
