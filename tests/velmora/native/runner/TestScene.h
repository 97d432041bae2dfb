// A main object for the runner's tests. On the stage it asks the first GPU
// layer for a context, places the layer at (LAYER_X, LAYER_Y) with a back
// buffer that leaves a margin of the stage colour, and from then on each
// frame clears the back buffer to (frames drawn so far, 128, 255) and
// presents it. Over it a native shape: a red 20 x 10 box at (10, 10). It can
// fail at a chosen frame, with a listener's error or an application's fatal
// error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/UncaughtErrors.h"

namespace runner_test {

constexpr std::uint32_t STAGE_COLOR = 0x336699;
constexpr int LAYER_X = 8, LAYER_Y = 4;
constexpr std::uint32_t BOX_COLOR = 0xFF0000;
constexpr int BOX_X = 10, BOX_Y = 10, BOX_WIDTH = 20, BOX_HEIGHT = 10;

// What the scene saw; shared with the test, which outlives it.
struct SceneRecord {
    int throwAtFrame = 0;  // the frame listener throws at this frame (counted from 1)
    int fatalAtFrame = 0;  // the application reports a fatal error at this frame
    int frames = 0;
    int drawn = 0;
    std::vector<double> frameTimes;
};

class TestScene : public velmora::native::display::Sprite {
public:
    explicit TestScene(std::shared_ptr<SceneRecord> record) : mRecord(std::move(record)) {
        auto box = std::make_shared<velmora::native::display::Shape>();
        box->graphics().beginFill(BOX_COLOR, 1);
        box->graphics().drawRect(BOX_X, BOX_Y, BOX_WIDTH, BOX_HEIGHT);
        box->graphics().endFill();
        addChild(box);
        addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                         velmora::native::Function::of([this] { onAddedToStage(); }));
    }

    // The class that the runner starts; its scenes write into `record`.
    static std::shared_ptr<velmora::native::Class> makeClass(std::shared_ptr<SceneRecord> record) {
        return std::make_shared<velmora::native::Class>(
            "runner_test::TestScene", [record] { return std::make_shared<TestScene>(record); });
    }

private:
    void onAddedToStage() {
        const auto stage = this->stage();
        stage->setColor(STAGE_COLOR);
        mLayer = stage->stage3Ds()[0];
        mLayer->setX(LAYER_X);
        mLayer->setY(LAYER_Y);
        std::weak_ptr<TestScene> weak = std::static_pointer_cast<TestScene>(shared_from_this());
        mLayer->addEventListener(velmora::native::events::Event::CONTEXT3D_CREATE,
                                 velmora::native::Function::of([weak] {
                                     if (auto scene = weak.lock()) scene->onContext();
                                 }));
        stage->addEventListener(velmora::native::events::Event::ENTER_FRAME,
                                velmora::native::Function::of([weak] {
                                    if (auto scene = weak.lock()) scene->onFrame();
                                }));
        mLayer->requestContext3D("auto", std::string("baseline"));
    }

    void onContext() {
        const auto stage = this->stage();
        mLayer->context3D()->configureBackBuffer(
            stage->stageWidth() - 2 * LAYER_X, stage->stageHeight() - 2 * LAYER_Y, 0, false, false);
    }

    void onFrame() {
        ++mRecord->frames;
        mRecord->frameTimes.push_back(velmora::native::utils::EventLoop::now());
        if (mRecord->frames == mRecord->fatalAtFrame) {
            velmora::native::utils::UncaughtErrors::reportFatal("The scene cannot go on");
        }
        if (mRecord->frames == mRecord->throwAtFrame) throw velmora::native::Error("Scene failure");
        const auto& context = mLayer->context3D();
        if (!context || context->driverInfo() == "Disposed") return;
        ++mRecord->drawn;
        context->clear(mRecord->drawn / 255.0, 128 / 255.0, 1.0);
        context->present();
    }

    std::shared_ptr<SceneRecord> mRecord;
    std::shared_ptr<velmora::native::display::Stage3D> mLayer;
};

}  // namespace runner_test
