// Chains of sprites, one inside the next, for the benchmarks of walks that
// nest once per level. Built in depth × log(depth) steps where adding one
// level at a time takes depth² (an add notifies up the ancestry).
//
//   velmora::display::Sprite* bottom = nullptr;
//   auto root = bench_support::chain(2000, bottom);   // bottom: the last sprite
//   auto walked = bench_support::chainOverQuad(100000);
//   BENCHMARK(BM_Walk)->Apply(bench_support::walkDepths);
//   const long faults = bench_support::pageFaults();   // this thread's so far
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"

namespace bench_support {

// A chain of depth sprites; bottom is set to the last one. Halves are
// chained on their own and then joined.
inline std::shared_ptr<velmora::display::Sprite> chain(int depth,
                                                       velmora::display::Sprite*& bottom) {
    if (depth <= 1) {
        auto root = std::make_shared<velmora::display::Sprite>();
        bottom = root.get();
        return root;
    }
    auto root = chain(depth / 2, bottom);
    velmora::display::Sprite* upperBottom = bottom;
    upperBottom->addChild(chain(depth - depth / 2, bottom));
    return root;
}

// A chain of depth sprites whose last one holds a 4 x 4 quad.
inline std::shared_ptr<velmora::display::Sprite> chainOverQuad(int depth) {
    velmora::display::Sprite* bottom = nullptr;
    auto root = chain(depth, bottom);
    bottom->addChild(std::make_shared<velmora::display::Quad>(4, 4));
    return root;
}

// The depths of the walk benchmarks, far past the thread's stack, timed in
// microseconds.
inline void walkDepths(benchmark::internal::Benchmark* benchmark) {
    for (const int depth : {2000, 20000, 100000})
        benchmark->Arg(depth);
    benchmark->Unit(benchmark::kMicrosecond);
}

// Minor page faults of the calling thread so far: per walk, the stack
// memory given back between walks, which load does not change as it does
// the times.
inline long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

}  // namespace bench_support
