// Cost of the statistics display in a frame: the main class's frame (advance
// and render) of a stage of 256 quads in a 320 x 240 back buffer, with the
// display shown and without it. Frames of no time never reach the display's
// update: they measure what it costs between updates (its enter-frame sum and
// count, the finished batch before it and its two draws). Frames of 1/60 s
// include an update every 31st frame (the text rebuilt and laid out again).
// Allocations inside the timed loop are counted and reported per frame, and
// the draws, vertex uploads and program changes of one more frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "support/AllocationCounter.h"
#include "support/HeadlessVelmora.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"

namespace {

void BM_StatsFrame(benchmark::State& state) {
    const bool shown = state.range(0) != 0;
    const double passedTime = state.range(1) != 0 ? 1.0 / 60 : 0.0;
    velmora::native::LogCapture quiet;
    auto nativeStage = std::make_shared<velmora::native::display::Stage>(320, 240);
    auto velmora = bench_support::startHeadless(nativeStage);
    auto root = std::static_pointer_cast<velmora::display::Sprite>(velmora->root());
    for (int q = 0; q < 256; ++q) {
        auto quad = std::make_shared<velmora::display::Quad>(8, 8, 0xFF8000);
        quad->setX((q % 32) * 10);
        quad->setY((q / 32) * 10);
        root->addChild(quad);
    }
    velmora->setShowStats(shown);
    // Past the first update, so that the steady frames are timed.
    for (int i = 0; i < 40; ++i) {
        velmora->advanceTime(1.0 / 60);
        velmora->render();
    }
    bench_support::timedCountingAllocations(state, [&] {
        velmora->advanceTime(passedTime);
        velmora->render();
    });
    // What the GPU context was asked per frame, counted over one more frame.
    const auto before = velmora->context()->counters();
    velmora->advanceTime(passedTime);
    velmora->render();
    const auto& after = velmora->context()->counters();
    state.counters["draws"] = static_cast<double>(after.drawCalls - before.drawCalls);
    state.counters["vertex_uploads"] =
        static_cast<double>(after.vertexUploads - before.vertexUploads);
    state.counters["program_changes"] =
        static_cast<double>(after.programChanges - before.programChanges);
    velmora->dispose();
}
BENCHMARK(BM_StatsFrame)
    ->ArgNames({"stats", "updating"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
