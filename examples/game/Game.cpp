#include "Game.h"

#include "MenuScene.h"
#include "PlayScene.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Stage.h"
#include "velmora/events/ResizeEvent.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/geom/Rectangle.h"

std::shared_ptr<Game> Game::create() {
    auto game = std::make_shared<Game>(Token{});
    game->showMenu();
    return game;
}

std::shared_ptr<velmora::native::Class> Game::mainClass() {
    static const auto root =
        std::make_shared<velmora::native::Class>("Game", [] { return create(); });
    static const auto main = std::make_shared<velmora::native::Class>("Main", [] {
        auto object = std::make_shared<velmora::native::display::Sprite>();
        object->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE,
                                 velmora::native::Function::of([object = object.get()] {
                                     const auto velmora =
                                         velmora::core::Velmora::create(root, object->stage());
                                     followWindowSize(velmora);
                                     velmora->start();
                                 }));
        return object;
    });
    return main;
}

// The stage and its viewport take the window's size whenever it changes, so
// that the game fills a window of any size.
void Game::followWindowSize(const std::shared_ptr<velmora::core::Velmora>& velmora) {
    using velmora::events::ResizeEvent;
    velmora->stage()->addEventListener(
        ResizeEvent::RESIZE, velmora::native::Function::of([weak = std::weak_ptr(velmora)](
                                                               std::shared_ptr<ResizeEvent> event) {
            const auto velmora = weak.lock();
            if (!velmora) return;
            velmora->stage()->setStageWidth(event->width());
            velmora->stage()->setStageHeight(event->height());
            velmora->setViewPort(std::make_shared<velmora::native::geom::Rectangle>(
                0, 0, event->width(), event->height()));
        }));
}

// The scenes call these from their own listeners: the old scene is taken out
// while its listener runs, which is safe, as long as the listener touches
// nothing of its scene afterwards.
void Game::showMenu() {
    show(MenuScene::create([this] { showPlay(); }));
}

void Game::showPlay() {
    show(PlayScene::create([this] { showMenu(); }));
}

void Game::show(const std::shared_ptr<velmora::display::Sprite>& scene) {
    // The old scene leaves the stage and is disposed, which disposes its
    // children and calls its dispose(); the last reference goes with mScene.
    if (mScene) mScene->removeFromParent(true);
    mScene = scene;
    addChild(mScene);
}
