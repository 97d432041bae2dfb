// Cost of the main class's frame without a display tree (viewport check,
// projection, clear, present) beside the same clear and present made directly
// on the GPU context, and of the render support's matrix stacks (a push, a
// transformation and a pop per level, 32 levels deep, 2D and 3D).
// Allocations inside the timed loop are counted and reported per iteration.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "native/display/Stage.h"
#include "native/display/Stage3D.h"
#include "native/display3D/Context3D.h"
#include "native/utils/EventLoop.h"
#include "support/AllocationCounter.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"

namespace {

using native::utils::EventLoop;
using velmora::core::RenderSupport;
using velmora::core::Velmora;

constexpr int SIDE = 256;

std::shared_ptr<Velmora> startedInstance() {
    EventLoop::useManualClock();
    auto stage = std::make_shared<native::display::Stage>(SIDE, SIDE);
    auto velmora = Velmora::create(nullptr, stage, nullptr, nullptr, "auto", "baseline");
    EventLoop::advance(1);
    return velmora;
}

void BM_Frame_Velmora(benchmark::State& state) {
    auto velmora = startedInstance();
    velmora->stage()->setColor(0x336699);
    bench_support::timedCountingAllocations(state, [&] { velmora->render(); });
    velmora->dispose();
}
BENCHMARK(BM_Frame_Velmora)->Unit(benchmark::kMicrosecond);

void BM_Frame_Context3D(benchmark::State& state) {
    auto context = native::display3D::Context3D::create("baseline");
    context->configureBackBuffer(SIDE, SIDE, 0, true, false);
    bench_support::timedCountingAllocations(state, [&] {
        context->clear(0.2, 0.4, 0.6, 1.0, 1.0, 0, 0xFFFFFFFF);
        context->present();
    });
}
BENCHMARK(BM_Frame_Context3D)->Unit(benchmark::kMicrosecond);

void BM_MatrixStacks(benchmark::State& state) {
    auto velmora = startedInstance();
    RenderSupport support;
    auto object = std::make_shared<velmora::display::Sprite>();
    object->setX(3);
    object->setRotation(0.25);
    const bool in3D = state.range(0) != 0;
    bench_support::timedCountingAllocations(state, [&] {
        for (int i = 0; i < 32; ++i) {
            support.pushMatrix();
            support.transformMatrix(*object);
            if (in3D) {
                support.pushMatrix3D();
                support.transformMatrix3D(*object);
            }
        }
        benchmark::DoNotOptimize(support.mvpMatrix3D());
        for (int i = 0; i < 32; ++i) {
            if (in3D) support.popMatrix3D();
            support.popMatrix();
        }
    });
    velmora->dispose();
}
BENCHMARK(BM_MatrixStacks)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
