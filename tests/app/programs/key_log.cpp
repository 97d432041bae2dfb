// A program on the runner that writes "ready" to standard output once it
// listens to its stage's keys and has shown its first frame, then each key
// that goes down there as
// "keyDown <keyCode> <charCode>", one line each, as it comes. Its window is
// named "Keys".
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
    const auto mainClass = std::make_shared<velmora::native::Class>("Keys", [] {
        auto main = std::make_shared<velmora::native::display::Sprite>();
        main->addEventListener(
            velmora::native::events::Event::ADDED_TO_STAGE,
            velmora::native::Function::of([main = main.get()] {
                main->stage()->addEventListener(
                    velmora::native::events::KeyboardEvent::KEY_DOWN,
                    velmora::native::Function::of(
                        [](std::shared_ptr<velmora::native::events::KeyboardEvent> e) {
                            std::printf("keyDown %u %u\n", e->keyCode(), e->charCode());
                            std::fflush(stdout);
                        }));
                // Ready once its first frame is on the screen, as the
                // second begins: a user types at a window that shows
                // something.
                main->stage()->addEventListener(
                    velmora::native::events::Event::ENTER_FRAME,
                    velmora::native::Function::of([frames = 0]() mutable {
                        if (++frames != 2) return;
                        std::printf("ready\n");
                        std::fflush(stdout);
                    }));
            }));
        return main;
    });
    return velmora::native::runner::runApplication(argc, argv, mainClass);
}
