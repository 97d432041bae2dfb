// What the framework benchmarks share: a main-class instance started on a
// headless native stage (manual clock, a sprite as root, its context arrived),
// the same held for a scope, and a bitmap with some variety in it.
//
//   auto stage = std::make_shared<velmora::native::display::Stage>(800, 600);
//   auto velmora = bench_support::startHeadless(stage);
//   bench_support::HeadlessInstance instance(512, 512);  // disposed at the end of the scope
//   auto bitmap = bench_support::noisyPicture(256, 256);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "velmora/core/Velmora.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Class.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/utils/EventLoop.h"

namespace bench_support {

inline std::shared_ptr<velmora::core::Velmora> startHeadless(
    const std::shared_ptr<velmora::native::display::Stage>& nativeStage,
    const char* profile = "baseline") {
    velmora::native::utils::EventLoop::useManualClock();
    auto rootClass = std::make_shared<velmora::native::Class>(
        "bench::Root", [] { return std::make_shared<velmora::display::Sprite>(); });
    auto velmora =
        velmora::core::Velmora::create(rootClass, nativeStage, nullptr, nullptr, "auto", profile);
    velmora::native::utils::EventLoop::advance(1);  // the context arrives
    return velmora;
}

// A started instance on a headless native stage of the given size, its log
// kept off the console, disposed with the holder.
struct HeadlessInstance {
    velmora::native::LogCapture quiet;
    std::shared_ptr<velmora::native::display::Stage> nativeStage;
    std::shared_ptr<velmora::core::Velmora> velmora;

    HeadlessInstance(int width, int height, const char* profile = "baseline")
        : nativeStage(std::make_shared<velmora::native::display::Stage>(width, height)),
          velmora(startHeadless(nativeStage, profile)) {}
    ~HeadlessInstance() { velmora->dispose(); }
    HeadlessInstance(const HeadlessInstance&) = delete;
    HeadlessInstance& operator=(const HeadlessInstance&) = delete;
};

// An opaque bitmap whose pixels differ from their neighbours.
inline std::shared_ptr<velmora::native::display::BitmapData> noisyPicture(int width, int height) {
    auto bitmap = std::make_shared<velmora::native::display::BitmapData>(width, height, true, 0);
    auto pixels = bitmap->mutablePixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    }
    return bitmap;
}

}  // namespace bench_support
