// The walks that nest once per level and need a GPU context, over chains of
// 2,000, 20,000 and 100,000 sprites over a 4 x 4 quad, per level (the time
// per item): past the thread's stack they go on in stack segments.
// - DrawChain: a whole frame of the main class with the chain on its stage
//   (the stage's render down the chain, one quad drawn, presented), then a
//   read-back of one pixel, which waits for the GPU as in textures_bench and
//   filter_bench, so that no frame's GPU work runs into the next one's
//   timing. The GPU part is one 4 x 4 quad on a 64 x 64 back buffer: the
//   walk is what the time shows;
// - Flatten: the chain's top sprite flattened again, as a user makes it
//   compile anew, and a frame: "flatten" broadcast down the chain, the
//   compile at the frame, its one batch drawn;
// - Compile: the flattening walk alone (the batches reused from walk to
//   walk, as the sprite's are).
// Drawing a flattened chain walks nothing (its batch is drawn in one call),
// so it has no per-level figure. With LP_NUM_THREADS=0 the driver rasterises
// on the calling thread, whose CPU time then holds the whole frame.
//
//   LP_NUM_THREADS=0 taskset -c 4,5 build/release/bench/tree_draw_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/DeepChain.h"
#include "support/HeadlessVelmora.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3D.h"

namespace {

using velmora::display::QuadBatch;
using velmora::display::Sprite;

// A main-class instance with a chain of depth sprites over a quad on its
// stage; step (timed) runs again and again with the chain's top sprite.
template <typename Step>
void onStage(benchmark::State& state, Step step) {
    const int depth = static_cast<int>(state.range(0));
    bench_support::HeadlessInstance instance(64, 64);
    const auto top = bench_support::chainOverQuad(depth);
    instance.velmora->stage()->addChild(top);
    const auto pixel = std::make_shared<velmora::native::display::BitmapData>(1, 1, false, 0);
    const auto frame = [&instance, &pixel] {
        instance.velmora->render();
        instance.velmora->context()->drawToBitmapData(pixel);
    };
    // Untimed: the first frame builds the GPU programs, and the first deep
    // walk maps the stack segments that later walks reuse.
    step(*top, frame);
    const long faultsBefore = bench_support::pageFaults();
    for (auto _ : state)
        step(*top, frame);
    state.SetItemsProcessed(state.iterations() * depth);
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(bench_support::pageFaults() - faultsBefore) /
                           static_cast<double>(state.iterations()));
}

void BM_DrawChain(benchmark::State& state) {
    onStage(state, [](Sprite&, const auto& frame) { frame(); });
}
BENCHMARK(BM_DrawChain)->Apply(bench_support::walkDepths);

void BM_Flatten(benchmark::State& state) {
    onStage(state, [](Sprite& top, const auto& frame) {
        top.flatten();
        frame();
    });
}
BENCHMARK(BM_Flatten)->Apply(bench_support::walkDepths);

void BM_Compile(benchmark::State& state) {
    std::vector<std::shared_ptr<QuadBatch>> batches;
    onStage(state, [&batches](Sprite& top, const auto&) { QuadBatch::compile(top, batches); });
    for (const auto& batch : batches)
        batch->dispose();
}
BENCHMARK(BM_Compile)->Apply(bench_support::walkDepths);

}  // namespace

BENCHMARK_MAIN();
