// Cost per object of releasing a deep tree, at depths from 200 to 2,000:
// (a) a chain of depth D whose last sprite holds 10,000 childless sprites,
// (b) chains of depth D under one root, 100,000 objects in all. The
// per-object time should stay about the same at every depth. And the walks
// that nest once per level (bounds, hit test, broadcast, release) over
// chains of 2,000, 20,000 and 100,000 levels, per level, with the pages
// faulted in per walk: on the main thread, past its stack, they go on in
// stack segments, which are kept and reused from walk to walk; the
// reference is the same walk on a thread whose stack holds it whole.
//
//   build/release/bench/tree_release_bench
#include <benchmark/benchmark.h>

#include <memory>

#include "support/DeepChain.h"
#include "velmora/display/Sprite.h"

namespace {

using bench_support::chain;
using bench_support::chainOverQuad;
using velmora::display::Sprite;

constexpr int WIDE = 10000;
constexpr int OBJECTS = 100000;

// The depths of the release figures in docs/performance.md.
void depths(benchmark::internal::Benchmark* benchmark) {
    for (const int depth : {200, 256, 300, 512, 2000})
        benchmark->Arg(depth);
    benchmark->Iterations(20)->Unit(benchmark::kMillisecond);
}

// Builds a tree with build (untimed), releases it (timed); objects per tree.
template <typename Build>
void releases(benchmark::State& state, int objects, Build build) {
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<Sprite> root = build();
        state.ResumeTiming();
        root.reset();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

void BM_ReleaseChainEndingWide(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    releases(state, depth + WIDE, [depth] {
        // The wide level is filled before it joins the chain, as an add
        // notifies up the ancestry.
        Sprite* bottom = nullptr;
        auto root = chain(depth - 1, bottom);
        auto wide = std::make_shared<Sprite>();
        for (int i = 0; i < WIDE; ++i)
            wide->addChild(std::make_shared<Sprite>());
        bottom->addChild(wide);
        return root;
    });
}
BENCHMARK(BM_ReleaseChainEndingWide)->Apply(depths);

void BM_ReleaseManyChains(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const int chains = OBJECTS / depth;
    releases(state, 1 + chains * depth, [depth, chains] {
        auto root = std::make_shared<Sprite>();
        for (int i = 0; i < chains; ++i) {
            Sprite* bottom = nullptr;
            root->addChild(chain(depth, bottom));
        }
        return root;
    });
}
BENCHMARK(BM_ReleaseManyChains)->Apply(depths);

// A chain of depth sprites over a quad, walked by walk (timed) again and
// again after an untimed first walk; the time per level is the time per
// item.
template <typename Walk>
void walks(benchmark::State& state, Walk walk) {
    bench_support::onChosenStack(state, [&state, &walk] {
        const int depth = static_cast<int>(state.range(0));
        auto root = chainOverQuad(depth);
        walk(*root);
        const long faultsBefore = bench_support::pageFaults();
        for (auto _ : state)
            walk(*root);
        state.SetItemsProcessed(state.iterations() * depth);
        bench_support::countFaults(state, bench_support::pageFaults() - faultsBefore);
    });
}

void BM_Bounds(benchmark::State& state) {
    walks(state, [](Sprite& root) { benchmark::DoNotOptimize(root.boundsIn(nullptr)); });
}
BENCHMARK(BM_Bounds)->Apply(bench_support::walkDepths);

void BM_HitTest(benchmark::State& state) {
    walks(state, [](Sprite& root) { benchmark::DoNotOptimize(root.hitTestAt({1, 1}, false)); });
}
BENCHMARK(BM_HitTest)->Apply(bench_support::walkDepths);

void BM_Broadcast(benchmark::State& state) {
    walks(state, [](Sprite& root) { root.broadcastEventWith("ping"); });
}
BENCHMARK(BM_Broadcast)->Apply(bench_support::walkDepths);

// Releases (timed) a chain of depth sprites over a quad, built untimed,
// after an untimed first release.
void BM_ReleaseChain(benchmark::State& state) {
    bench_support::onChosenStack(state, [&state] {
        const int depth = static_cast<int>(state.range(0));
        chainOverQuad(depth).reset();
        long faults = 0;
        for (auto _ : state) {
            state.PauseTiming();
            auto root = chainOverQuad(depth);
            state.ResumeTiming();
            const long before = bench_support::pageFaults();
            root.reset();
            faults += bench_support::pageFaults() - before;
        }
        state.SetItemsProcessed(state.iterations() * depth);
        bench_support::countFaults(state, faults);
    });
}
BENCHMARK(BM_ReleaseChain)->Apply(bench_support::walkDepths);

}  // namespace

BENCHMARK_MAIN();
