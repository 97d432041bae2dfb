// The smallest program on Velmora: one orange quad on the framework's stage,
// in an 800 x 600 window, or headless with "--headless --frames 2 --png out.png".
#include <memory>

#include "velmora/core/Velmora.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Class.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/runner/sdl/runApplication.h"

int main(int argc, char** argv) {
    // The root of the display tree; the framework makes it once the GPU context exists.
    const auto root = std::make_shared<velmora::native::Class>("Root", [] {
        auto sprite = std::make_shared<velmora::display::Sprite>();
        auto quad = std::make_shared<velmora::display::Quad>(200, 100, 0xff8000);
        quad->setX(50);
        quad->setY(50);
        sprite->addChild(quad);
        return sprite;
    });
    // The object the runner puts on its native stage: it starts the framework there.
    const auto mainClass = std::make_shared<velmora::native::Class>("Main", [root] {
        auto main = std::make_shared<velmora::native::display::Sprite>();
        main->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                               velmora::native::Function::of([root, main = main.get()] {
                                   velmora::core::Velmora::create(root, main->stage())->start();
                               }));
        return main;
    });
    return velmora::native::runner::runApplication(argc, argv, mainClass);
}
