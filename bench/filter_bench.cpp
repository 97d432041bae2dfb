// Frames of an 800 x 600 stage holding one image of 512 x 512 (or 513 x 513)
// under a fragment filter of 1, 2 or 4 passes (the standard programs), 600
// frames each, with the frame finished on the GPU (a one-pixel read-back);
// the time is milliseconds per frame:
// - Live/passes: every frame draws the object into a pass texture and runs
//   the passes;
// - Cached/passes: the output is kept after the first frame, which is then
//   one quad per frame;
// - Live513/passes: the next power of two, 1024 x 1024 pass textures;
// - Unfiltered: the same image without a filter (the baseline).
// Counters: draw_calls per frame from the context, pass_textures_made after
// the first frame, and allocs_per_iter (steady frames, after a few frames in
// which the driver builds its program variants).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "support/AllocationCounter.h"
#include "support/HeadlessVelmora.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/textures/Texture.h"

namespace {

using velmora::core::Velmora;
using velmora::filters::FragmentFilter;

constexpr int FRAMES = 600;

// The standard programs in every pass.
class CopyFilter : public FragmentFilter {
public:
    explicit CopyFilter(std::int32_t passes) : FragmentFilter(passes) {}
    using FragmentFilter::getPassTexture;

protected:
    void createPrograms() override { mProgram = assembleProgram(); }
    void activate(std::int32_t, Context3D& context, velmora::textures::Texture&) override {
        context.setProgram(mProgram);
    }

private:
    std::shared_ptr<Program3D> mProgram;
};

enum Kind { LIVE, CACHED, UNFILTERED };

void run(benchmark::State& state, Kind kind, double side) {
    velmora::native::LogCapture quiet;
    auto nativeStage = std::make_shared<velmora::native::display::Stage>(800, 600);
    auto velmora = bench_support::startHeadless(nativeStage);
    auto texture =
        velmora::textures::Texture::fromBitmapData(bench_support::noisyPicture(512, 512), false);
    auto image = std::make_shared<velmora::display::Image>(texture);
    image->setWidth(side);
    image->setHeight(side);
    auto holder = std::make_shared<velmora::display::Sprite>();
    holder->setX(100);
    holder->setY(40);
    holder->addChild(image);
    velmora->stage()->addChild(holder);
    std::shared_ptr<CopyFilter> filter;
    if (kind != UNFILTERED) {
        filter = FragmentFilter::create<CopyFilter>(static_cast<std::int32_t>(state.range(0)));
        if (kind == CACHED) filter->cache();
        image->setFilter(filter);
    }
    auto& context = *velmora->context();
    auto pixel = std::make_shared<velmora::native::display::BitmapData>(1, 1, false, 0);
    const auto frame = [&] {
        velmora->render();
        context.drawToBitmapData(pixel);  // waits for the GPU
    };

    frame();  // the first frame makes the pass textures (or the cache)
    // The software renderer builds its variants of the programs for each
    // target kind over the next frames, allocating inside the driver.
    for (int i = 0; i < 4; ++i)
        frame();
    const velmora::textures::Texture* first = filter ? filter->getPassTexture(0).get() : nullptr;
    std::int64_t made = 0;
    const std::uint64_t drawsBefore = context.counters().drawCalls;
    bench_support::timedCountingAllocations(state, [&] {
        frame();
        if (filter && filter->getPassTexture(0).get() != first) {
            ++made;
            first = filter->getPassTexture(0).get();
        }
    });
    // The warm-up frame of timedCountingAllocations is counted too.
    state.counters["draw_calls"] = static_cast<double>(context.counters().drawCalls - drawsBefore) /
                                   static_cast<double>(state.iterations() + 1);
    state.counters["pass_textures_made"] = static_cast<double>(made);
    holder->removeFromParent(true);
    velmora->dispose();
}

void BM_Live(benchmark::State& state) {
    run(state, LIVE, 512);
}
void BM_Cached(benchmark::State& state) {
    run(state, CACHED, 512);
}
void BM_Live513(benchmark::State& state) {
    run(state, LIVE, 513);
}
void BM_Unfiltered(benchmark::State& state) {
    run(state, UNFILTERED, 512);
}

// 600 frames, timed in real time (the GPU's work included).
void frames(benchmark::internal::Benchmark* b) {
    b->Iterations(FRAMES)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void passes(benchmark::internal::Benchmark* b) {
    frames(b->Arg(1)->Arg(2)->Arg(4));
}

}  // namespace

BENCHMARK(BM_Unfiltered)->Apply(frames);
BENCHMARK(BM_Live)->Apply(passes);
BENCHMARK(BM_Cached)->Apply(passes);
BENCHMARK(BM_Live513)->Apply(passes);

BENCHMARK_MAIN();
