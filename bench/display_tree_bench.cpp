// Cost per object of the display tree's per-frame work: delivering
// "enterFrame" to 10,000 listening objects, broadcasting an event through a
// tree of 10,000 objects, rebuilding the matrices and bounds of 100,000
// objects, and hit-testing a point against 10,000 objects. Allocations inside
// the timed loop are counted and reported per iteration; once warm they are 0.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/AllocationCounter.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Value.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/utils/RectangleUtil.h"

namespace {

using velmora::display::DisplayObject;
using velmora::display::Sprite;
using velmora::display::Stage;
using velmora::native::geom::Matrix;
using velmora::native::geom::Point;
using velmora::native::geom::Rectangle;

// A leaf of fixed size in place of quads and images.
class Leaf : public DisplayObject {
public:
    Rect2D boundsIn(velmora::display::DisplayObjectRef targetSpace) override {
        return velmora::utils::RectangleUtil::getBounds(SIZE, transformationTo(targetSpace));
    }

private:
    static constexpr Rect2D SIZE{0, 0, 10, 10};
};

// groups sprites of perGroup leaves each under root, the leaves side by side
// in rows: leaf j of group i at (12·j, 12·i).
std::vector<std::shared_ptr<Leaf>> fill(velmora::display::DisplayObjectContainer& root, int groups,
                                        int perGroup) {
    std::vector<std::shared_ptr<Leaf>> leaves;
    for (int i = 0; i < groups; ++i) {
        auto group = std::make_shared<Sprite>();
        group->setY(12.0 * i);
        root.addChild(group);
        for (int j = 0; j < perGroup; ++j) {
            auto leaf = std::make_shared<Leaf>();
            leaf->setX(12.0 * j);
            group->addChild(leaf);
            leaves.push_back(leaf);
        }
    }
    return leaves;
}

// Runs the timed loop and reports the allocations made inside it.
template <class Body>
void timed(benchmark::State& state, int objects, Body body) {
    bench_support::timedCountingAllocations(state, body);
    state.counters["per_object"] = benchmark::Counter(
        objects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EnterFrameDelivery(benchmark::State& state) {
    auto stage = std::make_shared<Stage>(1280, 1280);
    auto leaves = fill(*stage, 100, 100);
    long long calls = 0;
    for (auto& leaf : leaves) {
        leaf->addEventListener("enterFrame", velmora::native::Function::of([&calls] { ++calls; }));
    }
    timed(state, static_cast<int>(leaves.size()), [&] { stage->advanceTime(0.016); });
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_EnterFrameDelivery);

void BM_BroadcastThroughTree(benchmark::State& state) {
    auto root = std::make_shared<Sprite>();
    auto leaves = fill(*root, 100, 99);  // 9,900 leaves, 100 groups and the root
    long long calls = 0;
    const auto listener = velmora::native::Function::of([&calls] { ++calls; });
    root->addEventListener("ping", listener);
    for (int i = 0; i < root->numChildren(); ++i) {
        root->getChildAt(i)->addEventListener("ping", listener);
    }
    for (auto& leaf : leaves)
        leaf->addEventListener("ping", listener);
    timed(state, 10000, [&] { root->broadcastEventWith("ping"); });
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_BroadcastThroughTree);

void BM_MatricesAndBounds(benchmark::State& state) {
    auto stage = std::make_shared<Stage>(12000, 1200);
    auto leaves = fill(*stage, 100, 1000);
    auto bounds = std::make_shared<Rectangle>();
    double angle = 0.1;
    // Every leaf turns, so each matrix is rebuilt on the rotation path, and the
    // stage's bounds ask every leaf for its bounds in stage coordinates.
    timed(state, static_cast<int>(leaves.size()), [&] {
        angle = angle == 0.1 ? 0.2 : 0.1;
        for (auto& leaf : leaves)
            leaf->setRotation(angle);
        stage->getBounds(stage.get(), bounds);
    });
    benchmark::DoNotOptimize(bounds->width);
}
BENCHMARK(BM_MatricesAndBounds)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
    auto stage = std::make_shared<Stage>(1280, 1280);
    fill(*stage, 100, 100);
    // Over the first leaf only: the last one that the walk reaches, so every
    // object is tested.
    const Point point(5, 5);
    DisplayObject* hit = nullptr;
    timed(state, 10000, [&] { hit = stage->hitTest(point, true); });
    benchmark::DoNotOptimize(hit);
}
BENCHMARK(BM_HitTest);

}  // namespace

BENCHMARK_MAIN();
