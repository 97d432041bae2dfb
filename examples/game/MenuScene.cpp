#include "MenuScene.h"

#include "KeyCodes.h"
#include "velmora/animation/Juggler.h"
#include "velmora/animation/Tween.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/events/KeyboardEvent.h"
#include "velmora/events/Touch.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/native/Function.h"
#include "velmora/native/runner/RunEnd.h"
#include "velmora/textures/Texture.h"

using velmora::animation::Tween;
using velmora::core::Velmora;
using velmora::display::Image;
using velmora::events::KeyboardEvent;
using velmora::events::TouchEvent;
using velmora::events::TouchPhase;
using velmora::native::Function;
using velmora::native::runner::RunEnd;
using velmora::textures::Texture;

std::shared_ptr<MenuScene> MenuScene::create(std::function<void()> play) {
    auto scene = std::make_shared<MenuScene>(Token{}, std::move(play));
    scene->build();
    return scene;
}

void MenuScene::build() {
    // The button slides in from the right in half a second and takes
    // touches once it stands still.
    mButtonTexture = Texture::fromColor(200, 80, 0xFF00A000);
    mButton = std::make_shared<Image>(mButtonTexture);
    mButton->setX(800);
    mButton->setY(260);
    mButton->setTouchable(false);
    addChild(mButton);
    auto slide = std::make_shared<Tween>(mButton, 0.5);
    slide->moveTo(300, 260);
    slide->setOnComplete(Function::of([this] { mButton->setTouchable(true); }));
    Velmora::currentJuggler()->add(slide);

    // A tap: a touch that began on the button and ended over it. Once a touch
    // has ended, interactsWith no longer counts it, so ask where it ended,
    // in the button's own coordinates.
    mButton->addEventListener(
        TouchEvent::TOUCH, Function::of([this](std::shared_ptr<TouchEvent> event) {
            auto touch = event->getTouch(mButton.get(), TouchPhase::ENDED);
            if (!touch) return;
            touch->getLocation(mButton.get(), mLocation);  // into mLocation: allocates nothing
            if (mButton->hitTest(*mLocation)) mPlay();
        }));
    mButton->setUseHandCursor(true);

    // Keys reach every object on the stage that listens for them; a scene
    // listens on itself, so its listeners go when it is disposed. Escape on
    // the menu ends the game: the run ends after this frame, with status 0.
    addEventListener(KeyboardEvent::KEY_DOWN,
                     Function::of([this](std::shared_ptr<KeyboardEvent> event) {
                         if (event->keyCode() == key_code::ENTER) mPlay();
                         if (event->keyCode() == key_code::ESCAPE) RunEnd::request();
                     }));
}

void MenuScene::dispose() {
    // A tween outlives the scene that started it: the juggler holds the
    // tween, the tween its target, and its callback would run on a scene
    // that is gone.
    Velmora::currentJuggler()->removeTweens(mButton);
    // No image disposes its texture; the scene made this one.
    mButtonTexture->dispose();
    Sprite::dispose();
}
