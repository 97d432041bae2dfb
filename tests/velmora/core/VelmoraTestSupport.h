// A headless native stage for the main class's tests: the manual clock, a
// root class whose objects count their disposals, the instance's events in
// order, and the back buffer read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native/Class.h"
#include "native/Log.h"
#include "native/Value.h"
#include "native/display/BitmapData.h"
#include "native/display/Stage.h"
#include "native/display/Stage3D.h"
#include "native/display3D/Context3D.h"
#include "native/utils/EventLoop.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Sprite.h"
#include "velmora/events/Event.h"

namespace coretest {

using native::utils::EventLoop;
using velmora::core::Velmora;

class CountingRoot : public velmora::display::Sprite {
public:
    explicit CountingRoot(int* disposals) : mDisposals(disposals) {}
    void dispose() override {
        ++*mDisposals;
        Sprite::dispose();
    }

private:
    int* mDisposals;
};

class HeadlessStage : public ::testing::Test {
protected:
    void SetUp() override { EventLoop::useManualClock(); }

    // The layer answers a request on a later turn of the event loop.
    static void settle() { EventLoop::advance(1); }

    std::shared_ptr<Velmora> make(const native::Value& profile = "baseline",
                                  std::shared_ptr<native::geom::Rectangle> viewPort = nullptr) {
        return Velmora::create(rootClass, nativeStage, std::move(viewPort), nullptr, "auto",
                               profile);
    }

    const std::shared_ptr<native::display::Stage3D>& layer() const {
        return nativeStage->stage3Ds().front();
    }

    // Records the type of each of the instance's own events, in order.
    void record(Velmora& velmora) {
        for (const char* type : {"context3DCreate", "rootCreated", "render", "fatalError"}) {
            velmora.addEventListener(
                type, native::Function::of([this](std::shared_ptr<velmora::events::Event> e) {
                    events.push_back(e->type());
                }));
        }
    }

    // The back buffer's pixel, alpha first.
    static std::uint32_t pixel(native::display3D::Context3D& context, int x = 0, int y = 0) {
        auto bitmap = std::make_shared<native::display::BitmapData>(x + 1, y + 1, false, 0);
        context.drawToBitmapData(bitmap);
        return bitmap->getPixel32(x, y);
    }

    std::shared_ptr<native::display::Stage> nativeStage =
        std::make_shared<native::display::Stage>(64, 48);
    int rootDisposals = 0;
    std::shared_ptr<native::Class> rootClass = std::make_shared<native::Class>(
        "tests::CountingRoot", [this] { return std::make_shared<CountingRoot>(&rootDisposals); });
    std::vector<std::string> events;
    // Keeps the set-up lines out of the test output.
    native::LogCapture quiet;
};

}  // namespace coretest
