#include "Game.h"

#include "MenuScene.h"
#include "PlayScene.h"
#include "native/Function.h"
#include "native/display/Sprite.h"
#include "native/events/Event.h"
#include "velmora/core/Velmora.h"

std::shared_ptr<Game> Game::create() {
    auto game = std::make_shared<Game>(Token{});
    game->showMenu();
    return game;
}

std::shared_ptr<native::Class> Game::mainClass() {
    static const auto root = std::make_shared<native::Class>("Game", [] { return create(); });
    static const auto main = std::make_shared<native::Class>("Main", [] {
        auto object = std::make_shared<native::display::Sprite>();
        object->addEventListener(native::events::Event::ADDED_TO_STAGE,
                                 native::Function::of([object = object.get()] {
                                     velmora::core::Velmora::create(root, object->stage())->start();
                                 }));
        return object;
    });
    return main;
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
