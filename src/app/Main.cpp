/*
 * Starts the framework as soon as the main object has a stage: directly from the constructor if it
 * is there already, otherwise from the added-to-stage event. Both ways lead to init, which starts
 * the framework with GameScene as its root class.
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
        addEventListener(native::events::Event::ADDED_TO_STAGE,
                         native::Function::bind(this, &Main::init), false, 0, false);
    }
}

std::shared_ptr<native::Class> Main::classObject() {
    static const auto cls =
        std::make_shared<native::Class>("app::Main", [] { return std::make_shared<Main>(); });
    return cls;
}

void Main::init(const native::Value&) {
    // This binding is a new value but equals the registered one, because both name the same object
    // and method. After a direct call from the constructor no such listener was registered.
    removeEventListener(native::events::Event::ADDED_TO_STAGE,
                        native::Function::bind(this, &Main::init));
    auto velmora = velmora::core::Velmora::create(GameScene::classObject(), stage());
    velmora->setAntiAliasing(0);
    velmora->start();
    // Escape ends the program, in a window and headless alike.
    stage()->addEventListener(
        native::events::KeyboardEvent::KEY_DOWN,
        native::Function::of([](std::shared_ptr<native::events::KeyboardEvent> event) {
            if (event->keyCode() == ESCAPE_KEY_CODE) native::runner::RunEnd::request();
        }));
}

}  // namespace app
