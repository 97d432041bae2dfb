// Flattening, render textures and the pixel mask, each against its
// baseline in the same run:
// - Tree/N/T and Flattened/N/T: a frame of N still 4 x 4 images over T
//   textures (taken in turn, so T > 1 changes state at every image), drawn
//   as a plain tree (the baseline) and as one flattened sprite; each reports
//   draw_calls per frame and allocs_per_iter (0 once warm);
// - Optimize/100: 100 compiled batches of 10 quads over three textures
//   merged (the compile itself is left out of the time);
// - DrawBundled/single and /double: 1,000 quads drawn into a 512 x 512
//   render texture in one pass per frame, single-buffered and
//   double-buffered (which first copies the previous content);
// - PixelMask/150x80 and /800x600: a frame of one picture seen through a
//   pixel mask of that size (two passes into render textures and one
//   image), beside Unmasked, the same picture without the mask.
// Each frame ends with a one-pixel read-back, which waits for the GPU.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/HeadlessVelmora.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/extensions/PixelMaskDisplayObject.h"
#include "velmora/native/Class.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/textures/RenderTexture.h"
#include "velmora/textures/Texture.h"

namespace {

using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::QuadBatch;
using velmora::display::Sprite;
using velmora::native::display::BitmapData;
using velmora::textures::RenderTexture;
using velmora::textures::Texture;

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// A main-class instance on a headless 800 x 600 native stage, its context arrived.
struct Instance : bench_support::HeadlessInstance {
    std::shared_ptr<BitmapData> onePixel = std::make_shared<BitmapData>(1, 1, false, 0);

    Instance() : HeadlessInstance(WIDTH, HEIGHT) {}

    void frame() {
        velmora->render();
        velmora->context()->drawToBitmapData(onePixel);
    }
    // Runs the frames, timed, with their allocations and draw calls per frame.
    template <class Frame>
    void measure(benchmark::State& state, Frame frame) {
        // Warm: both textures of a double-buffered one have been drawn into.
        for (int i = 0; i < 3; ++i)
            frame();
        const std::uint64_t before = velmora->context()->counters().drawCalls;
        std::uint64_t frames = 0;
        bench_support::timedCountingAllocations(state, [&] {
            frame();
            ++frames;
        });
        if (frames > 0) {
            state.counters["draw_calls"] =
                static_cast<double>((velmora->context()->counters().drawCalls - before) / frames);
        }
    }
};

std::vector<std::shared_ptr<Texture>> textures(int count) {
    std::vector<std::shared_ptr<Texture>> result;
    for (int i = 0; i < count; ++i)
        result.push_back(Texture::fromBitmapData(bench_support::noisyPicture(4, 4), false));
    return result;
}

std::shared_ptr<Sprite> imageTree(int images, const std::vector<std::shared_ptr<Texture>>& from) {
    auto sprite = std::make_shared<Sprite>();
    for (int i = 0; i < images; ++i) {
        auto image = std::make_shared<Image>(from[static_cast<std::size_t>(i) % from.size()]);
        image->setX((i * 4) % WIDTH);
        image->setY(((i * 4) / WIDTH * 4) % HEIGHT);
        sprite->addChild(image);
    }
    return sprite;
}

void tree(benchmark::State& state, bool flattened) {
    Instance instance;
    const auto from = textures(static_cast<int>(state.range(1)));
    const auto sprite = imageTree(static_cast<int>(state.range(0)), from);
    instance.velmora->stage()->addChild(sprite);
    if (flattened) sprite->flatten();
    instance.measure(state, [&] { instance.frame(); });
}

void BM_Tree(benchmark::State& state) {
    tree(state, false);
}
void BM_Flattened(benchmark::State& state) {
    tree(state, true);
}

void BM_Optimize(benchmark::State& state) {
    Instance instance;
    const auto from = textures(3);
    // 100 groups of 10 images, each group of one texture, the textures in turn.
    auto sprite = std::make_shared<Sprite>();
    for (int group = 0; group < state.range(0); ++group) {
        for (int i = 0; i < 10; ++i) {
            auto image = std::make_shared<Image>(from[static_cast<std::size_t>(group) % 3]);
            image->setX(i * 4);
            sprite->addChild(image);
        }
    }
    std::vector<std::shared_ptr<QuadBatch>> batches;
    for (auto _ : state) {
        state.PauseTiming();
        QuadBatch::compile(*sprite, batches);
        state.ResumeTiming();
        QuadBatch::optimize(batches);
        benchmark::DoNotOptimize(batches.data());
    }
    state.counters["batches_after"] = static_cast<double>(batches.size());
}

void BM_DrawBundled(benchmark::State& state) {
    Instance instance;
    const bool doubleBuffered = state.range(0) != 0;
    auto texture = std::make_shared<RenderTexture>(512, 512, doubleBuffered, 1);
    std::vector<std::shared_ptr<Quad>> quads;
    for (int i = 0; i < 1000; ++i) {
        auto quad = std::make_shared<Quad>(8, 8, 0xFF8000 + static_cast<std::uint32_t>(i));
        quad->setX((i * 8) % 512);
        quad->setY((i * 8) / 512 * 8);
        quads.push_back(quad);
    }
    const auto block = velmora::native::Function::of([&] {
        for (const auto& quad : quads)
            texture->draw(quad);
    });
    instance.measure(state, [&] {
        texture->drawBundled(block);
        instance.velmora->context()->drawToBitmapData(instance.onePixel);
    });
    texture->dispose();
}

void pixelMask(benchmark::State& state, bool masked) {
    Instance instance;
    const auto image = std::make_shared<Image>(
        Texture::fromBitmapData(bench_support::noisyPicture(WIDTH, HEIGHT), false));
    std::shared_ptr<velmora::display::DisplayObjectContainer> holder;
    if (masked) {
        auto mask = std::make_shared<velmora::extensions::PixelMaskDisplayObject>();
        mask->addChild(image);
        mask->setMask(std::make_shared<Quad>(static_cast<double>(state.range(0)),
                                             static_cast<double>(state.range(1)), 0x000000));
        holder = mask;
    } else {
        holder = std::make_shared<Sprite>();
        holder->addChild(image);
    }
    instance.velmora->stage()->addChild(holder);
    instance.measure(state, [&] { instance.frame(); });
    holder->dispose();
}

void BM_Unmasked(benchmark::State& state) {
    pixelMask(state, false);
}
void BM_PixelMask(benchmark::State& state) {
    pixelMask(state, true);
}

}  // namespace

BENCHMARK(BM_Tree)->Args({1000, 1})->Args({1000, 3})->Args({5000, 1})->Args({5000, 3})->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Flattened)
    ->Args({1000, 1})
    ->Args({1000, 3})
    ->Args({5000, 1})
    ->Args({5000, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Optimize)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBundled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unmasked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelMask)->Args({150, 80})->Args({800, 600})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
