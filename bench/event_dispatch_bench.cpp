// Cost of the framework's event dispatch: per listener for one type with
// 10,000 listeners, and per pooled dispatchEventWith (plain and bubbling up a
// chain of ten). Allocations inside the timed loop are counted and reported per
// iteration; once the pools are warm they are 0.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/AllocationCounter.h"
#include "velmora/events/Event.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/native/Value.h"

namespace {

using velmora::events::Event;
using velmora::events::EventDispatcher;

constexpr int LISTENERS = 10000;

using bench_support::timedCountingAllocations;

// Stands in for a display object with the least code: it reports itself as one and hands out its
// parent, so an event can climb the chain without real display classes.
struct Node : EventDispatcher {
    bool isDisplayObject() const override { return true; }
    EventDispatcher* bubbleParent() const override { return parent; }
    // Plain pointer that owns nothing; the vector in BM_DispatchEventWithBubbling keeps each
    // parent alive while events climb.
    Node* parent = nullptr;
};

void BM_DispatchToManyListeners(benchmark::State& state) {
    auto d = std::make_shared<EventDispatcher>();
    long long calls = 0;
    for (int i = 0; i < LISTENERS; ++i) {
        d->addEventListener("tick",
                            velmora::native::Function::of(
                                [&calls](std::shared_ptr<Event> e) { calls += e ? 1 : 0; }));
    }
    // Built once before the timed loop, so the loop reuses one event and its construction isn't
    // measured.
    auto event = std::make_shared<Event>("tick");
    timedCountingAllocations(state, [&] { d->dispatchEvent(event); });
    benchmark::DoNotOptimize(calls);
    // The rate flag gives listeners per second over all iterations and kInvert turns that into
    // seconds per listener: a dispatch of 50 microseconds reads as 5 ns.
    state.counters["per_listener"] = benchmark::Counter(
        LISTENERS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DispatchToManyListeners);

void BM_DispatchEventWithPooled(benchmark::State& state) {
    auto d = std::make_shared<EventDispatcher>();
    double sum = 0;
    d->addEventListener(Event::REMOVE_FROM_JUGGLER,
                        velmora::native::Function::of(
                            [&sum](std::shared_ptr<Event>, double data) { sum += data; }));
    // The 0.5 arrives as the listener's second argument, so the pass-through of data is part of
    // the cost.
    timedCountingAllocations(state,
                             [&] { d->dispatchEventWith(Event::REMOVE_FROM_JUGGLER, false, 0.5); });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DispatchEventWithPooled);

void BM_DispatchEventWithBubbling(benchmark::State& state) {
    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < 10; ++i) {
        nodes.push_back(std::make_shared<Node>());
        // Node 0 is the root and node 9 the deepest, each linked to the one before it.
        if (i > 0) nodes[i]->parent = nodes[i - 1].get();
    }
    int calls = 0;
    // Only the root listens, so an event sent from the last node has to climb nine parents before
    // the counter moves.
    nodes.front()->addEventListener(Event::ADDED,
                                    velmora::native::Function::of([&calls] { ++calls; }));
    timedCountingAllocations(state, [&] { nodes.back()->dispatchEventWith(Event::ADDED, true); });
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_DispatchEventWithBubbling);

}  // namespace

BENCHMARK_MAIN();
