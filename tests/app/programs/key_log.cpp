// A program on the runner that writes each key that goes down on its stage
// to standard output as "keyDown <keyCode> <charCode>", one line each, as
// it comes. Its window is named "Keys".
#include <cstdio>
#include <memory>

#include "velmora/native/Class.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/runner/sdl/runApplication.h"

int main(int argc, char** argv) {
    const auto mainClass = std::make_shared<native::Class>("Keys", [] {
        auto main = std::make_shared<native::display::Sprite>();
        main->addEventListener(
            native::events::Event::ADDED_TO_STAGE, native::Function::of([main = main.get()] {
                main->stage()->addEventListener(
                    native::events::KeyboardEvent::KEY_DOWN,
                    native::Function::of([](std::shared_ptr<native::events::KeyboardEvent> e) {
                        std::printf("keyDown %u %u\n", e->keyCode(), e->charCode());
                        std::fflush(stdout);
                    }));
            }));
        return main;
    });
    return native::runner::runApplication(argc, argv, mainClass);
}
