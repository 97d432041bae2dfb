// A plugin of the project's: a shared library that links Velmora statically
// and keeps a scene of its own, a quad of the colour it is built with
// (QUAD_COLOUR) in the middle of a small headless stage, with its own
// instance and GPU context. A host program loads it with dlopen and reaches
// it through the four functions below, the only names of its own that it
// exports; unloaded with dlclose, it leaves the process, and loaded again
// it starts afresh.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>

#include "velmora/core/Velmora.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Class.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/utils/EventLoop.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int SIDE = 64;
constexpr std::uint32_t BACKGROUND = 0x808080;
// The scenes that this copy of the plugin has opened since it was loaded.
int scenesOpened = 0;

struct Scene {
    std::shared_ptr<velmora::native::display::Stage> nativeStage =
        std::make_shared<velmora::native::display::Stage>(SIDE, SIDE);
    std::shared_ptr<velmora::core::Velmora> velmora;
    std::shared_ptr<velmora::native::display::BitmapData> frame =
        std::make_shared<velmora::native::display::BitmapData>(SIDE, SIDE, false, 0);
};

// An error from the plugin's side, said on stderr: no exception leaves a plugin.
template <class Work>
bool guarded(const char* what, Work work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quad plugin %06X: %s: %s\n", QUAD_COLOUR, what, e.what());
    }
    return false;
}

}  // namespace

// A started scene, or null (the error on stderr).
PLUGIN_EXPORT void* quad_plugin_open() {
    auto scene = std::make_unique<Scene>();
    const bool opened = guarded("opening", [&] {
        velmora::native::utils::EventLoop::useManualClock();
        auto root = std::make_shared<velmora::native::Class>("Root", [] {
            auto sprite = std::make_shared<velmora::display::Sprite>();
            auto quad = std::make_shared<velmora::display::Quad>(SIDE / 2, SIDE / 2, QUAD_COLOUR);
            quad->setX(SIDE / 4);
            quad->setY(SIDE / 4);
            sprite->addChild(quad);
            return sprite;
        });
        scene->velmora = velmora::core::Velmora::create(root, scene->nativeStage);
        velmora::native::utils::EventLoop::advance(1);  // the context arrives
        scene->velmora->stage()->setColor(BACKGROUND);
        scene->velmora->start();
    });
    if (!opened) return nullptr;
    ++scenesOpened;
    return scene.release();
}

// How many scenes this copy has opened: 1 after the first open of a fresh
// load, more when the plugin was never unloaded.
PLUGIN_EXPORT int quad_plugin_scenes_opened() {
    return scenesOpened;
}

// Draws a frame of the scene and gives the colours (0xRRGGBB) of its middle
// and of its top-left corner; false on an error (said on stderr).
PLUGIN_EXPORT bool quad_plugin_frame(void* opened, std::uint32_t* middle, std::uint32_t* corner) {
    auto& scene = *static_cast<Scene*>(opened);
    return guarded("drawing a frame", [&] {
        scene.velmora->nextFrame();
        scene.velmora->context()->drawToBitmapData(scene.frame);
        *middle = scene.frame->getPixel32(SIDE / 2, SIDE / 2) & 0xFFFFFF;
        *corner = scene.frame->getPixel32(0, 0) & 0xFFFFFF;
    });
}

PLUGIN_EXPORT void quad_plugin_close(void* opened) {
    std::unique_ptr<Scene> scene(static_cast<Scene*>(opened));
    guarded("closing", [&] { scene->velmora->dispose(); });
}
