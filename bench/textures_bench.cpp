// Images and texture uploads, with coloured quads as the reference in the
// same run:
// - Quads/5000: a frame of 5,000 still 4 x 4 quads (the reference);
// - ImagesStatic/5000: a frame of 5,000 still 4 x 4 images of one texture;
// - ImagesColourChange/5000: the same with every image's colour changed
//   each frame (its vertex cache is rebuilt);
// - ImagesTextureSwap/5000: the same with every image switching between two
//   regions of one atlas each frame (the cache is rebuilt through the
//   sub-texture's mapping);
//   each frame reports ns_per_image and allocs_per_iter (0 once warm); a
//   frame ends with a one-pixel read-back, which waits for the GPU;
// - UploadChain/1024 and /2048: a bitmap of that side uploaded to a
//   mipmapped texture with its whole chain; UploadLevel0 the same without
//   mipmaps (the chain's cost is the difference);
// - FromBitmapData800x600: a texture made from a picture of the
//   application's size (mipmapped: 1024 x 1024 under a sub-texture), then
//   disposed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/HeadlessVelmora.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Class.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/textures/ConcreteTexture.h"
#include "velmora/textures/Texture.h"

namespace {

using velmora::display::DisplayObject;
using velmora::display::Image;
using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::native::display::BitmapData;
using velmora::textures::Texture;

constexpr int TARGET = 512;
constexpr int IMAGES = 5000;

double cellX(int i) {
    return (i * 4) % TARGET;
}
double cellY(int i) {
    return ((i * 4) / TARGET * 4) % TARGET;
}

// A main-class instance on a headless native stage, its context arrived.
struct Instance : bench_support::HeadlessInstance {
    std::shared_ptr<BitmapData> onePixel = std::make_shared<BitmapData>(1, 1, false, 0);

    explicit Instance(const char* profile = "baseline")
        : HeadlessInstance(TARGET, TARGET, profile) {}

    template <class Make>
    std::vector<std::shared_ptr<DisplayObject>> fill(Make make) {
        auto sprite = std::make_shared<Sprite>();
        velmora->stage()->addChild(sprite);
        std::vector<std::shared_ptr<DisplayObject>> objects;
        for (int i = 0; i < IMAGES; ++i) {
            auto object = make(i);
            object->setX(cellX(i));
            object->setY(cellY(i));
            sprite->addChild(object);
            objects.push_back(object);
        }
        return objects;
    }
    // A frame, finished: the read-back waits for the GPU.
    void frame() {
        velmora->render();
        velmora->context()->drawToBitmapData(onePixel);
    }
};

void reportPerImage(benchmark::State& state) {
    state.counters["ns_per_image"] = benchmark::Counter(
        IMAGES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Two 4 x 4 regions of one 8 x 4 atlas.
struct Atlas {
    std::shared_ptr<Texture> atlas =
        Texture::fromBitmapData(bench_support::noisyPicture(8, 4), false);
    std::shared_ptr<Texture> left =
        Texture::fromTexture(atlas, std::make_shared<velmora::native::geom::Rectangle>(0, 0, 4, 4));
    std::shared_ptr<Texture> right =
        Texture::fromTexture(atlas, std::make_shared<velmora::native::geom::Rectangle>(4, 0, 4, 4));
};

void BM_Quads(benchmark::State& state) {
    Instance instance;
    instance.fill([](int) { return std::make_shared<Quad>(4, 4, 0xFF8000); });
    bench_support::timedCountingAllocations(state, [&] { instance.frame(); });
    reportPerImage(state);
}

void BM_ImagesStatic(benchmark::State& state) {
    Instance instance;
    Atlas textures;
    instance.fill([&](int) { return std::make_shared<Image>(textures.left); });
    bench_support::timedCountingAllocations(state, [&] { instance.frame(); });
    reportPerImage(state);
}

void BM_ImagesColourChange(benchmark::State& state) {
    Instance instance;
    Atlas textures;
    const auto images = instance.fill([&](int) { return std::make_shared<Image>(textures.left); });
    int frame = 0;
    bench_support::timedCountingAllocations(state, [&] {
        const std::uint32_t colour = (++frame & 1) ? 0xFFCC88 : 0xFFFFFF;
        for (const auto& image : images)
            static_cast<Image&>(*image).setColor(colour);
        instance.frame();
    });
    reportPerImage(state);
}

void BM_ImagesTextureSwap(benchmark::State& state) {
    Instance instance;
    Atlas textures;
    const auto images = instance.fill([&](int) { return std::make_shared<Image>(textures.left); });
    int frame = 0;
    bench_support::timedCountingAllocations(state, [&] {
        const auto& texture = (++frame & 1) ? textures.right : textures.left;
        for (const auto& image : images)
            static_cast<Image&>(*image).setTexture(texture);
        instance.frame();
    });
    reportPerImage(state);
}

void upload(benchmark::State& state, bool mipmaps) {
    const int side = static_cast<int>(state.range(0));
    Instance instance("standard");
    const auto bitmap = bench_support::noisyPicture(side, side);
    const auto texture = Texture::fromBitmapData(bitmap, mipmaps);
    const auto root = texture->root();
    for (auto _ : state) {
        root->uploadBitmapData(bitmap);
        instance.velmora->context()->drawToBitmapData(instance.onePixel);
    }
}

void BM_UploadChain(benchmark::State& state) {
    upload(state, true);
}

void BM_UploadLevel0(benchmark::State& state) {
    upload(state, false);
}

void BM_FromBitmapData800x600(benchmark::State& state) {
    Instance instance;
    const auto bitmap = bench_support::noisyPicture(800, 600);
    for (auto _ : state) {
        const auto texture = Texture::fromBitmapData(bitmap);
        instance.velmora->context()->drawToBitmapData(instance.onePixel);
        texture->dispose();
    }
}

}  // namespace

BENCHMARK(BM_Quads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagesStatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagesColourChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagesTextureSwap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadChain)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadLevel0)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromBitmapData800x600)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
