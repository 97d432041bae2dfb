// A frame of 1,000 3D sprites on an 800 x 600 stage, each holding one 16 x 16
// image and turned a little further every frame: turned out of the plane
// (rotationY, one batch per sprite) and turned only in it (rotationZ: flat,
// batched with each other), beside the same images in plain 2D sprites turned
// in the plane (the baseline). Reports the draw calls of the frame and the
// allocations per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/AllocationCounter.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Sprite3D.h"
#include "velmora/display/Stage.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/textures/Texture.h"

namespace {

using velmora::core::Velmora;
using velmora::display::DisplayObject;
using velmora::display::Sprite;
using velmora::display::Sprite3D;
using velmora::native::utils::EventLoop;

constexpr int COUNT = 1000;

enum Kind { TURNED_3D = 0, FLAT_3D = 1, PLAIN_2D = 2 };

void BM_Sprites(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    EventLoop::useManualClock();
    auto nativeStage = std::make_shared<velmora::native::display::Stage>(800, 600);
    auto velmora = Velmora::create(nullptr, nativeStage, nullptr, nullptr, "auto", "baseline");
    EventLoop::advance(1);
    auto texture = velmora::textures::Texture::fromColor(16, 16, 0xFFFF8800);
    std::vector<std::shared_ptr<Sprite3D>> cards;
    std::vector<std::shared_ptr<Sprite>> plains;
    for (int i = 0; i < COUNT; ++i) {
        std::shared_ptr<DisplayObject> holder;
        auto image = std::make_shared<velmora::display::Image>(texture);
        if (kind == PLAIN_2D) {
            auto sprite = std::make_shared<Sprite>();
            sprite->addChild(image);
            plains.push_back(sprite);
            holder = sprite;
        } else {
            auto card = std::make_shared<Sprite3D>();
            card->addChild(image);
            cards.push_back(card);
            holder = card;
        }
        holder->setX(20 + (i % 40) * 19);
        holder->setY(20 + (i / 40) * 22);
        velmora->stage()->addChild(holder);
    }
    double angle = 0;
    const auto& counters = velmora->context()->counters();
    std::uint64_t draws = 0;
    bench_support::timedCountingAllocations(state, [&] {
        angle += 0.01;
        for (auto& card : cards) {
            if (kind == TURNED_3D) {
                card->setRotationY(angle);
            } else {
                card->setRotationZ(angle);
            }
        }
        for (auto& sprite : plains)
            sprite->setRotation(angle);
        const std::uint64_t before = counters.drawCalls;
        velmora->render();
        draws = counters.drawCalls - before;
    });
    state.counters["draws_per_frame"] = static_cast<double>(draws);
    velmora->dispose();
}
BENCHMARK(BM_Sprites)
    ->ArgName("turned3D_flat3D_plain2D")
    ->Arg(TURNED_3D)
    ->Arg(FLAT_3D)
    ->Arg(PLAIN_2D)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
