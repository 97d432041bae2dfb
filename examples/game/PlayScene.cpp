#include "PlayScene.h"

#include <cstdint>

#include "KeyCodes.h"
#include "velmora/display/Quad.h"
#include "velmora/events/EnterFrameEvent.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/native/Function.h"

using velmora::display::Quad;
using velmora::events::EnterFrameEvent;
using velmora::events::KeyboardEvent;
using velmora::native::Function;

std::shared_ptr<PlayScene> PlayScene::create(std::function<void()> quit) {
    auto scene = std::make_shared<PlayScene>(Token{}, std::move(quit));
    scene->build();
    return scene;
}

void PlayScene::build() {
    mShip = std::make_shared<Quad>(40, 40, 0xC00000);
    mShip->setX(380);
    mShip->setY(280);
    addChild(mShip);

    // A key held down moves the ship until it is released.
    addEventListener(KeyboardEvent::KEY_DOWN,
                     Function::of([this](std::shared_ptr<KeyboardEvent> event) {
                         const std::uint32_t key = event->keyCode();
                         if (key == key_code::LEFT) mDirection = -1;
                         if (key == key_code::RIGHT) mDirection = 1;
                         if (key == key_code::ESCAPE) mQuit();
                     }));
    addEventListener(KeyboardEvent::KEY_UP,
                     Function::of([this](std::shared_ptr<KeyboardEvent> event) {
                         const std::uint32_t key = event->keyCode();
                         if ((key == key_code::LEFT && mDirection < 0) ||
                             (key == key_code::RIGHT && mDirection > 0)) {
                             mDirection = 0;
                         }
                     }));

    // Every frame, before it is drawn: move by the time that has passed
    // since the last frame, so the speed holds whatever the frame rate.
    addEventListener(EnterFrameEvent::ENTER_FRAME,
                     Function::of([this](std::shared_ptr<EnterFrameEvent> event) {
                         mShip->setX(mShip->x() + mDirection * SPEED * event->passedTime());
                     }));
}
