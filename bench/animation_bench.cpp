// Cost of the animation classes per frame, with the allocations made inside
// the timed loop reported per iteration (0 once the pools are warm):
// - 10,000 tweens of two properties on 10,000 quads, one frame of 1/60 s per
//   iteration (600 iterations), against a plain loop that sets the same two
//   properties directly;
// - churn: each frame 1,000 tweens finish and 1,000 new ones start through
//   juggler.tween, out of 10,000 running;
// - 10,000 repeating delayed calls.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/AllocationCounter.h"
#include "velmora/animation/Juggler.h"
#include "velmora/display/Quad.h"
#include "velmora/native/Value.h"

namespace {

using bench_support::timedCountingAllocations;
using velmora::animation::Juggler;
using velmora::display::Quad;

constexpr int TARGETS = 10000;
constexpr int FRAMES = 600;
constexpr double FRAME = 1.0 / 60;

std::vector<std::shared_ptr<Quad>> makeQuads() {
    std::vector<std::shared_ptr<Quad>> quads;
    quads.reserve(TARGETS);
    for (int i = 0; i < TARGETS; ++i)
        quads.push_back(std::make_shared<Quad>(10, 10));
    return quads;
}

void perTween(benchmark::State& state) {
    state.counters["ns_per_tween"] = benchmark::Counter(
        TARGETS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DirectSetters(benchmark::State& state) {
    auto quads = makeQuads();
    double t = 0;
    timedCountingAllocations(state, [&] {
        t += FRAME;
        const double ratio = t / 20.0;
        for (const auto& quad : quads) {
            quad->setX(0 + (100 - 0) * ratio);
            quad->setY(0 + (50 - 0) * ratio);
        }
    });
    perTween(state);
}
BENCHMARK(BM_DirectSetters)->Iterations(FRAMES);

void BM_TweensAdvance(benchmark::State& state) {
    auto quads = makeQuads();
    Juggler juggler;
    for (const auto& quad : quads) {
        juggler.tween(quad, 20.0, {{"x", 100}, {"y", 50}});
    }
    timedCountingAllocations(state, [&] { juggler.advanceTime(FRAME); });
    perTween(state);
}
BENCHMARK(BM_TweensAdvance)->Iterations(FRAMES);

// Every tween lives 10 frames; a tenth of the targets get a new one each frame.
void BM_TweenChurn(benchmark::State& state) {
    constexpr int BATCH = TARGETS / 10;
    auto quads = makeQuads();
    Juggler juggler;
    int frame = 0;
    const auto step = [&] {
        const int first = (frame % 10) * BATCH;
        for (int i = first; i < first + BATCH; ++i) {
            // 9.5 frames long: it ends on its tenth advance, whatever the rounding.
            juggler.tween(quads[i], 9.5 * FRAME, {{"x", 100}, {"alpha", 0.5}});
        }
        juggler.advanceTime(FRAME);
        ++frame;
    };
    for (int i = 0; i < 20; ++i)
        step();  // every batch is running and the pool is full
    timedCountingAllocations(state, step);
    state.counters["tweens_started_per_frame"] = BATCH;
}
BENCHMARK(BM_TweenChurn)->Iterations(FRAMES);

void BM_RepeatingDelayedCalls(benchmark::State& state) {
    Juggler juggler;
    long long calls = 0;
    const auto call = velmora::native::Function::of([&calls](int n) { calls += n; });
    for (int i = 0; i < TARGETS; ++i) {
        // Intervals of 1 to 10 frames, so some fire every frame.
        juggler.repeatCall(call, (1 + i % 10) * FRAME + 1e-9, 0, 1);
    }
    timedCountingAllocations(state, [&] { juggler.advanceTime(FRAME); });
    benchmark::DoNotOptimize(calls);
    state.counters["ns_per_call_object"] = benchmark::Counter(
        TARGETS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepeatingDelayedCalls)->Iterations(FRAMES);

}  // namespace

BENCHMARK_MAIN();
