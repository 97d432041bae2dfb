// Chains of sprites, one inside the next, for the benchmarks of walks that
// nest once per level. Built in depth × log(depth) steps where adding one
// level at a time takes depth² (an add notifies up the ancestry).
//
//   velmora::display::Sprite* bottom = nullptr;
//   auto root = bench_support::chain(2000, bottom);   // bottom: the last sprite
//   auto walked = bench_support::chainOverQuad(100000);
//   BENCHMARK(BM_Walk)->Apply(bench_support::walkDepths);
//   bench_support::onChosenStack(state, [&] { ... });  // in BM_Walk
//   const long faults = bench_support::pageFaults();   // this thread's so far
//   bench_support::countFaults(state, bench_support::pageFaults() - faults);
#pragma once

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstddef>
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

// The depths of the walk benchmarks, far past the main thread's stack,
// timed in microseconds, each walked on the main thread (whole_stack:0) and,
// as the reference, on a thread whose stack holds the whole walk
// (whole_stack:1), one after the other in the same run.
inline void walkDepths(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"levels", "whole_stack"});
    for (const int depth : {2000, 20000, 100000}) {
        benchmark->Args({depth, 0});
        benchmark->Args({depth, 1});
    }
    benchmark->Unit(benchmark::kMicrosecond);
}

// A stack that holds the deepest walk whole, with room to spare: address
// space, of which a walk takes memory for what it touches.
constexpr std::size_t WHOLE_STACK = std::size_t{1} << 30;

// Calls run() on the calling thread, or, when the benchmark's second
// argument is 1, on a thread whose stack of WHOLE_STACK bytes holds the walk
// whole (no stack segment is taken, nothing is given back between walks),
// and waits for it. The timing loop runs there too: the CPU time is that
// thread's.
template <typename Run>
void onChosenStack(benchmark::State& state, Run run) {
    if (state.range(1) == 0) return run();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WHOLE_STACK);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            (*static_cast<Run*>(argument))();
            return nullptr;
        },
        &run);
    pthread_attr_destroy(&attributes);
    if (created != 0) return state.SkipWithError("no thread with a stack that holds the walk");
    pthread_join(thread, nullptr);
}

// Minor page faults of the calling thread so far: per walk, the stack
// memory that a walk finds given back since the last one, which load does
// not change as it does the times.
inline long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Shows faults, the pages faulted in over the timed loop, per iteration.
inline void countFaults(benchmark::State& state, long faults) {
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(faults) / static_cast<double>(state.iterations()));
}

}  // namespace bench_support
