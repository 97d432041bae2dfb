// The game's root: it shows one scene at a time, the menu first, and changes
// scenes when the one on show asks.
//
//   native::runner::runApplication(argc, argv, Game::mainClass());
#pragma once

#include <memory>

#include "velmora/display/Sprite.h"
#include "velmora/native/Class.h"

namespace velmora::core {
class Velmora;
}

class Game : public velmora::display::Sprite {
    struct Token {};

public:
    static std::shared_ptr<Game> create();
    // The program's main class: once on the native stage, it starts Velmora
    // with a Game as its root. The program and its test both run it.
    static std::shared_ptr<velmora::native::Class> mainClass();

    explicit Game(Token) {}

    void showMenu();
    void showPlay();

private:
    static void followWindowSize(const std::shared_ptr<velmora::core::Velmora>& velmora);
    void show(const std::shared_ptr<velmora::display::Sprite>& scene);

    std::shared_ptr<velmora::display::Sprite> mScene;
};
