// The tour: one program that shows what the guide (docs/guide.md) walks
// through, in a window, or headless with "--headless --frames 60 --png out.png".
#include <memory>

#include "TourScene.h"
#include "velmora/core/Velmora.h"
#include "velmora/native/Class.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/runner/sdl/runApplication.h"

int main(int argc, char** argv) {
    const auto mainClass = std::make_shared<velmora::native::Class>("Main", [] {
        auto main = std::make_shared<velmora::native::display::Sprite>();
        main->addEventListener(
            velmora::native::events::Event::ADDED_TO_STAGE,
            velmora::native::Function::of([main = main.get()] {
                auto velmora =
                    velmora::core::Velmora::create(TourScene::classObject(), main->stage());
                velmora->setSimulateMultitouch(true);     // Ctrl + mouse: a second touch
                velmora->showStatsAt("right", "bottom");  // frames per second, memory, draws
                velmora->start();
            }));
        return main;
    });
    return velmora::native::runner::runApplication(argc, argv, mainClass);
}
