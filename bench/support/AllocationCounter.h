// Counts every allocation of a benchmark program, so that a benchmark can show
// that a per-frame path allocates nothing once warm. Include it in exactly one
// source file of a program: it replaces the global operator new and delete.
//
//   timedCountingAllocations(state, [&] { stage->advanceTime(0.016); });
//   // reports the counter "allocs_per_iter"
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench_support {
inline std::atomic<long long> gAllocations{0};
}  // namespace bench_support

[[gnu::noinline]] void* operator new(std::size_t size) {
    bench_support::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// The other plain forms as well: a library that allocates through one form
// and frees through another must meet the same allocator.
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return ::operator new(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    bench_support::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace bench_support {

// Runs `body` once to warm pools and scratch lists, then times it and reports
// the allocations made inside the timed loop per iteration.
template <class Body>
void timedCountingAllocations(benchmark::State& state, Body body) {
    body();
    const long long before = gAllocations.load();
    for (auto _ : state)
        body();
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before) /
                           static_cast<double>(state.iterations()));
}

}  // namespace bench_support
