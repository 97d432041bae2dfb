// Cost of a frame of touch input: 10 simultaneous touches over a tree of
// leaves under 100-leaf groups. A frame of 10 "began" records (10 hit tests
// that hit leaves), a frame of 10 "moved" records (no hit test), and the worst
// case, 10 "began" records where every hit test passes over every leaf and
// misses. The baseline is the 10 hit tests alone, on the same tree, in this
// run. Each runs on a tree of 1,000 and of 10,000 objects: a warm frame
// allocates nothing (allocs_per_iter), whatever the tree's size.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/AllocationCounter.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/Value.h"
#include "velmora/native/geom/Point.h"

namespace {

using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::display::Stage;
using velmora::events::TouchEvent;
using velmora::events::TouchPhase;
using velmora::events::TouchProcessor;
using velmora::native::geom::Point;

constexpr int TOUCHES = 10;
constexpr int PER_GROUP = 100;
constexpr double FRAME = 1.0 / 60;

// objects / 100 groups of 100 leaves of 10 × 10, leaf j of group i at
// (12·j, 12·i): a tree three levels deep, stage included.
struct Scene {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(1280, 1280);
    std::shared_ptr<TouchProcessor> processor = std::make_shared<TouchProcessor>(stage);
    int groups;
    long long heard = 0;

    explicit Scene(int objects) : groups(objects / PER_GROUP) {
        auto listener = velmora::native::Function::of([this] { ++heard; });
        stage->addEventListener(TouchEvent::TOUCH, listener);
        for (int i = 0; i < groups; ++i) {
            auto group = std::make_shared<Sprite>();
            group->setY(12.0 * i);
            stage->addChild(group);
            for (int j = 0; j < PER_GROUP; ++j) {
                auto leaf = std::make_shared<Quad>(10, 10);
                leaf->setX(12.0 * j);
                leaf->addEventListener(TouchEvent::TOUCH, listener);
                group->addChild(leaf);
            }
        }
    }

    // Touch k over a leaf spread through the tree, or in the gap beside it.
    Point position(int k, bool miss) const {
        const int i = (k * 7) % groups;
        const int j = (k * 37) % PER_GROUP;
        const double inset = miss ? 11 : 5;
        return Point(12.0 * j + inset, 12.0 * i + inset);
    }

    void frame(const char* phase, bool miss) {
        for (int k = 0; k < TOUCHES; ++k) {
            const Point p = position(k, miss);
            processor->enqueue(k, phase, p.x, p.y);
        }
        processor->advanceTime(FRAME);
    }
};

void report(benchmark::State& state) {
    state.counters["per_touch"] = benchmark::Counter(
        TOUCHES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BaselineTenHitTests(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    const bool miss = state.range(1) != 0;
    long long hits = 0;
    bench_support::timedCountingAllocations(state, [&] {
        for (int k = 0; k < TOUCHES; ++k) {
            if (scene.stage->hitTest(scene.position(k, miss), true) != scene.stage.get()) ++hits;
        }
    });
    benchmark::DoNotOptimize(hits);
    report(state);
}

void BM_FrameOfTenBegan(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    const bool miss = state.range(1) != 0;
    scene.frame(TouchPhase::BEGAN, miss);  // the touches exist from here on
    bench_support::timedCountingAllocations(state, [&] { scene.frame(TouchPhase::BEGAN, miss); });
    benchmark::DoNotOptimize(scene.heard);
    report(state);
}

void BM_FrameOfTenMoved(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    scene.frame(TouchPhase::BEGAN, false);
    bench_support::timedCountingAllocations(state, [&] { scene.frame(TouchPhase::MOVED, false); });
    benchmark::DoNotOptimize(scene.heard);
    report(state);
}

// Args: objects in the tree, whether every hit test misses.
BENCHMARK(BM_BaselineTenHitTests)->ArgsProduct({{1000, 10000}, {0, 1}});
BENCHMARK(BM_FrameOfTenBegan)->ArgsProduct({{1000, 10000}, {0, 1}});
BENCHMARK(BM_FrameOfTenMoved)->Args({1000, 0})->Args({10000, 0});

}  // namespace

BENCHMARK_MAIN();
