// Cost per object of releasing a deep tree, at depths below and past the
// 256 levels after which the release goes on in stack segments: (a) a chain
// of depth D whose last sprite holds 10,000 childless sprites, (b) chains of
// depth D under one root, 100,000 objects in all. The per-object time should
// stay about the same at every depth. And the walks that nest once per
// level (bounds, hit test, broadcast) over chains of 2,000, 20,000 and
// 100,000 levels, per level: past the thread's stack they go on in stack
// segments, which are kept and reused from walk to walk.
//
//   build/release/bench/tree_release_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"

namespace {

using velmora::display::Sprite;

// A chain of depth sprites; bottom is set to the last one. Halves are
// chained on their own and then joined, so the chain takes depth ×
// log(depth) steps to build where one add at a time takes depth².
std::shared_ptr<Sprite> chain(int depth, Sprite*& bottom) {
    if (depth <= 1) {
        auto root = std::make_shared<Sprite>();
        bottom = root.get();
        return root;
    }
    auto root = chain(depth / 2, bottom);
    Sprite* upperBottom = bottom;
    upperBottom->addChild(chain(depth - depth / 2, bottom));
    return root;
}

// Minor page faults of the calling thread so far.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

constexpr int WIDE = 10000;
constexpr int OBJECTS = 100000;

// Below and past 256, and far past.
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

// Chains far past the thread's stack.
void walkDepths(benchmark::internal::Benchmark* benchmark) {
    for (const int depth : {2000, 20000, 100000})
        benchmark->Arg(depth);
    benchmark->Unit(benchmark::kMicrosecond);
}

// A chain of depth sprites over a quad, walked by walk (timed) again and
// again; the time per level is the time per item.
template <typename Walk>
void walks(benchmark::State& state, Walk walk) {
    const int depth = static_cast<int>(state.range(0));
    Sprite* bottom = nullptr;
    auto root = chain(depth, bottom);
    bottom->addChild(std::make_shared<velmora::display::Quad>(4, 4));
    const long faultsBefore = pageFaults();
    for (auto _ : state)
        walk(*root);
    state.SetItemsProcessed(state.iterations() * depth);
    // Pages faulted in per walk: the memory given back between walks, which
    // load does not change as it does the times.
    state.counters["faults"] = benchmark::Counter(static_cast<double>(pageFaults() - faultsBefore) /
                                                  static_cast<double>(state.iterations()));
}

void BM_Bounds(benchmark::State& state) {
    walks(state, [](Sprite& root) { benchmark::DoNotOptimize(root.boundsIn(nullptr)); });
}
BENCHMARK(BM_Bounds)->Apply(walkDepths);

void BM_HitTest(benchmark::State& state) {
    walks(state, [](Sprite& root) { benchmark::DoNotOptimize(root.hitTestAt({1, 1}, false)); });
}
BENCHMARK(BM_HitTest)->Apply(walkDepths);

void BM_Broadcast(benchmark::State& state) {
    walks(state, [](Sprite& root) { root.broadcastEventWith("ping"); });
}
BENCHMARK(BM_Broadcast)->Apply(walkDepths);

// Releases (timed) a chain of depth sprites over a quad, built untimed.
void BM_ReleaseChain(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Sprite* bottom = nullptr;
        auto root = chain(depth, bottom);
        bottom->addChild(std::make_shared<velmora::display::Quad>(4, 4));
        state.ResumeTiming();
        root.reset();
    }
    state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_ReleaseChain)->Apply(walkDepths);

}  // namespace

BENCHMARK_MAIN();
