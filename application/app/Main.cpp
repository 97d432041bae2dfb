/*
 * Starts the framework as soon as the object has a native stage: the constructor either calls
 * init() itself or leaves that to a listener. init() creates and starts the instance, then puts
 * the key listener on the same stage.
 */
#include "app/Main.h"

#include "app/GameScene.h"
#include "velmora/core/Velmora.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/events/KeyboardEvent.h"
#include "velmora/native/runner/RunEnd.h"

namespace app {

Main::Main() {
    if (stage()) {
        init();
    } else {
        addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                         velmora::native::Function::bind(this, &Main::init), false, 0, false);
    }
}

std::shared_ptr<velmora::native::Class> Main::classObject() {
    static const auto cls = std::make_shared<velmora::native::Class>(
        "app::Main", [] { return std::make_shared<Main>(); });
    return cls;
}

void Main::init(const velmora::native::Value&) {
    // Keeps a later return to the stage from creating a second instance. The bound function is
    // built anew here, so removal relies on it comparing equal to the one added.
    removeEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                        velmora::native::Function::bind(this, &Main::init));
    auto velmora = velmora::core::Velmora::create(GameScene::classObject(), stage());
    velmora->setAntiAliasing(0);
    velmora->start();
    // Escape ends the program, in a window and headless alike.
    stage()->addEventListener(
        velmora::native::events::KeyboardEvent::KEY_DOWN,
        velmora::native::Function::of(
            [](std::shared_ptr<velmora::native::events::KeyboardEvent> event) {
                if (event->keyCode() == ESCAPE_KEY_CODE) velmora::native::runner::RunEnd::request();
            }));
}

}  // namespace app
