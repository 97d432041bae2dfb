// Cost of the main class's frame without a display tree (viewport check,
// projection, clear, present) beside the same clear and present made directly
// on the GPU context, and of the render support's matrix stacks (a push, a
// transformation and a pop per level, 32 levels deep, 2D and 3D).
// The whole native frame of a started instance (the native stage's
// "enterFrame": passed time, touches, stage, juggler, render, overlay) on a
// 64 x 64 back buffer, with an empty stage and with 1,000 quads: without a
// presenter (the CPU's part: what the framework does and hands to the
// driver) and with one that copies the frame (which waits for the GPU),
// beside the context's own clear and present of that size. A real clear and present of an empty
// stage at 800 x 600, the frame handed to a presenter that copies it, beside the same made directly
// on the context. Allocations inside the timed loop are counted and reported per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/HeadlessVelmora.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/utils/EventLoop.h"

namespace {

using velmora::core::RenderSupport;
using velmora::core::Velmora;
using velmora::native::utils::EventLoop;

constexpr int SIDE = 256;

std::shared_ptr<Velmora> startedInstance() {
    EventLoop::useManualClock();
    auto stage = std::make_shared<velmora::native::display::Stage>(SIDE, SIDE);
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
    auto context = velmora::native::display3D::Context3D::create("baseline");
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

// Copies each presented frame, as a window would: the copy is kept, so a
// steady frame allocates nothing.
struct FrameCopy {
    std::vector<std::uint8_t> rgba;
    void install(velmora::native::display3D::Context3D& context) {
        context.setPresenter([this](std::span<const std::uint8_t> frame, int, int) {
            rgba.assign(frame.begin(), frame.end());
        });
    }
};

// A started instance on a native stage of side × side whose frames come from
// the native stage's "enterFrame", 16 ms apart on the manual clock.
struct StartedInstance {
    velmora::native::LogCapture quiet;
    std::shared_ptr<velmora::native::display::Stage> nativeStage;
    std::shared_ptr<Velmora> velmora;
    std::shared_ptr<velmora::native::events::Event> enterFrame =
        std::make_shared<velmora::native::events::Event>(
            velmora::native::events::Event::ENTER_FRAME);
    FrameCopy copy;

    StartedInstance(int width, int height, int quads, bool presenter = true) {
        nativeStage = std::make_shared<velmora::native::display::Stage>(width, height);
        velmora = bench_support::startHeadless(nativeStage, "baseline");
        velmora->stage()->setColor(0x336699);
        if (presenter) copy.install(*velmora->context());
        // Quads of 2 x 2 in rows, 32 to a row, in the root.
        auto root = std::static_pointer_cast<velmora::display::Sprite>(velmora->root());
        for (int q = 0; q < quads; ++q) {
            auto quad = std::make_shared<velmora::display::Quad>(2, 2, 0xFF8000);
            quad->setX((q % 32) * 2);
            quad->setY((q / 32) * 2 % height);
            root->addChild(quad);
        }
        velmora->start();
    }
    ~StartedInstance() { velmora->dispose(); }

    void frame() {
        EventLoop::setTime(EventLoop::now() + 16);
        nativeStage->dispatchEvent(enterFrame);
    }
};

void BM_NativeFrame(benchmark::State& state) {
    StartedInstance instance(64, 64, static_cast<int>(state.range(0)), state.range(1) != 0);
    bench_support::timedCountingAllocations(state, [&] { instance.frame(); });
}
BENCHMARK(BM_NativeFrame)
    ->ArgNames({"quads", "presented"})
    ->ArgsProduct({{0, 1000}, {0, 1}})
    ->Unit(benchmark::kNanosecond)
    ->UseRealTime();

// The baseline of the native frames: clear and present, of the same size and
// with the same presenter, made directly on a context.
void BM_ContextClearAndPresent(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    auto context = velmora::native::display3D::Context3D::create("baseline");
    context->configureBackBuffer(width, height, 0, true, false);
    FrameCopy copy;
    copy.install(*context);
    bench_support::timedCountingAllocations(state, [&] {
        context->clear(0.2, 0.4, 0.6, 1.0, 1.0, 0, 0xFFFFFFFF);
        context->present();
    });
}
BENCHMARK(BM_ContextClearAndPresent)
    ->Args({64, 64})
    ->Args({800, 600})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_NativeFrame800x600(benchmark::State& state) {
    StartedInstance instance(800, 600, 0);
    bench_support::timedCountingAllocations(state, [&] { instance.frame(); });
}
BENCHMARK(BM_NativeFrame800x600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
