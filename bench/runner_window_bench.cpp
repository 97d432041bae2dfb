// Cost per frame of the window path at 800 x 600, to be run under a virtual
// X server (xvfb-run -a build/release/bench/runner_window_bench):
// - the picture: the stage colour, the GPU layer's last presented frame and
//   the native display list over it (allocs_per_iter must be 0);
// - the picture copied into the window's surface and shown;
// - both together: the window path per frame;
// - the whole road from the GPU: present() reads the back buffer back, then
//   the window path; a direct present through a window surface would save
//   all of this but the drawing itself.
// Baseline, in the same run: copying the 800 x 600 frame once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/sdl/SdlWindow.h"
#include "velmora/native/utils/EventLoop.h"

namespace {

using velmora::native::runner::Runner;
using velmora::native::runner::SdlWindow;

constexpr int W = 800, H = 600;

// A runner whose first GPU layer has presented a frame, with a small panel
// in the native display list, and a window of the same size.
struct WindowPath {
    std::optional<SdlWindow> window;
    std::string failure;
    Runner runner{W, H};
    std::shared_ptr<velmora::native::display3D::Context3D> context;

    WindowPath() {
        try {
            window.emplace("runner_window_bench", W, H);
        } catch (const velmora::native::Error& e) {
            failure = e.message() + " (run it under xvfb-run)";
            return;
        }
        velmora::native::utils::EventLoop::useManualClock(0);
        runner.start(std::make_shared<velmora::native::Class>("Main", [] {
            auto main = std::make_shared<velmora::native::display::Sprite>();
            auto panel = std::make_shared<velmora::native::display::Shape>();
            panel->graphics().beginFill(0x000000, 0.8);
            panel->graphics().drawRect(0, 0, 120, 40);
            panel->graphics().endFill();
            main->addChild(panel);
            return main;
        }));
        const auto& layer = runner.stage()->stage3Ds()[0];
        layer->requestContext3D("auto", std::string("baseline"));
        velmora::native::utils::EventLoop::advance(0);
        context = layer->context3D();
        context->configureBackBuffer(W, H, 0, false, false);
        context->clear(0.2, 0.4, 0.6);
        context->present();
    }
};

WindowPath& path() {
    static WindowPath p;
    return p;
}

void BM_BaselineFrameCopy(benchmark::State& state) {
    std::vector<std::uint8_t> from(std::size_t(W) * H * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_BaselineFrameCopy)->Unit(benchmark::kMicrosecond);

void BM_Picture(benchmark::State& state) {
    WindowPath& p = path();
    if (!p.failure.empty()) return state.SkipWithError(p.failure.c_str());
    bench_support::timedCountingAllocations(
        state, [&] { benchmark::DoNotOptimize(p.runner.composeFrame().data()); });
}
BENCHMARK(BM_Picture)->Unit(benchmark::kMicrosecond);

void BM_PictureIntoWindowSurface(benchmark::State& state) {
    WindowPath& p = path();
    if (!p.failure.empty()) return state.SkipWithError(p.failure.c_str());
    const auto picture = p.runner.composeFrame();
    for (auto _ : state)
        p.window->present(picture, W, H);
}
BENCHMARK(BM_PictureIntoWindowSurface)->Unit(benchmark::kMicrosecond);

void BM_WindowPathPerFrame(benchmark::State& state) {
    WindowPath& p = path();
    if (!p.failure.empty()) return state.SkipWithError(p.failure.c_str());
    for (auto _ : state)
        p.window->present(p.runner.composeFrame(), W, H);
}
BENCHMARK(BM_WindowPathPerFrame)->Unit(benchmark::kMicrosecond);

void BM_PresentReadBackAndWindowPath(benchmark::State& state) {
    WindowPath& p = path();
    if (!p.failure.empty()) return state.SkipWithError(p.failure.c_str());
    for (auto _ : state) {
        p.context->present();
        p.window->present(p.runner.composeFrame(), W, H);
    }
}
BENCHMARK(BM_PresentReadBackAndWindowPath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
