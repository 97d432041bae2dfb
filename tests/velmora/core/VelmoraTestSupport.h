// A headless native stage for the main class's tests: the manual clock, a
// root class whose objects count their disposals, the instance's events in
// order, the back buffer read back, an animatable that logs the times it is
// advanced by, and a touch processor that logs what it is given.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/animation/IAnimatable.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/events/Event.h"
#include "velmora/events/TouchProcessor.h"
#include "velmora/native/Class.h"
#include "velmora/native/Log.h"
#include "velmora/native/Value.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/utils/EventLoop.h"

namespace coretest {

using velmora::core::Velmora;
using velmora::native::utils::EventLoop;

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

// Logs the passed times it is advanced by.
struct TimeLog : velmora::animation::IAnimatable {
    std::vector<double> times;
    void advanceTime(double time) override { times.push_back(time); }
};

// One input as the processor was given it.
struct Queued {
    int id;
    std::string phase;
    double x, y, pressure, width, height;
    bool operator==(const Queued&) const = default;
};

// Logs every enqueue and mouse-leave (as phase "left") before queuing it.
class LoggingTouchProcessor : public velmora::events::TouchProcessor {
public:
    using TouchProcessor::TouchProcessor;
    void enqueue(int touchID, std::string_view phase, double globalX, double globalY,
                 double pressure, double width, double height) override {
        queued.push_back({touchID, std::string(phase), globalX, globalY, pressure, width, height});
        TouchProcessor::enqueue(touchID, phase, globalX, globalY, pressure, width, height);
    }
    void enqueueMouseLeftStage() override {
        queued.push_back({0, "left", 0, 0, 0, 0, 0});
        TouchProcessor::enqueueMouseLeftStage();
    }
    std::vector<Queued> queued;
};

class HeadlessStage : public ::testing::Test {
protected:
    void SetUp() override { EventLoop::useManualClock(); }

    // The layer answers a request on a later turn of the event loop.
    static void settle() { EventLoop::advance(1); }
    // The clock moves 1 ms at a time, as frames would: a timer that a turn
    // creates runs at the next turn.
    static void run(int ms) {
        for (int i = 0; i < ms; ++i)
            EventLoop::advance(1);
    }

    std::shared_ptr<Velmora> make(
        const velmora::native::Value& profile = "baseline",
        std::shared_ptr<velmora::native::geom::Rectangle> viewPort = nullptr) {
        return Velmora::create(rootClass, nativeStage, std::move(viewPort), nullptr, "auto",
                               profile);
    }

    const std::shared_ptr<velmora::native::display::Stage3D>& layer() const {
        return nativeStage->stage3Ds().front();
    }

    // Records the type of each of the instance's own events, in order.
    void record(Velmora& velmora) {
        for (const char* type : {"context3DCreate", "rootCreated", "render", "fatalError"}) {
            velmora.addEventListener(type, velmora::native::Function::of(
                                               [this](std::shared_ptr<velmora::events::Event> e) {
                                                   events.push_back(e->type());
                                               }));
        }
    }

    // The back buffer's pixel, alpha first.
    static std::uint32_t pixel(velmora::native::display3D::Context3D& context, int x = 0,
                               int y = 0) {
        auto bitmap =
            std::make_shared<velmora::native::display::BitmapData>(x + 1, y + 1, false, 0);
        context.drawToBitmapData(bitmap);
        return bitmap->getPixel32(x, y);
    }

    std::shared_ptr<velmora::native::display::Stage> nativeStage =
        std::make_shared<velmora::native::display::Stage>(64, 48);
    int rootDisposals = 0;
    std::shared_ptr<velmora::native::Class> rootClass = std::make_shared<velmora::native::Class>(
        "tests::CountingRoot", [this] { return std::make_shared<CountingRoot>(&rootDisposals); });
    std::vector<std::string> events;
    // Keeps the set-up lines out of the test output.
    velmora::native::LogCapture quiet;
};

}  // namespace coretest
