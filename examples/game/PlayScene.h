// The play scene: the arrow keys move a ship left and right at a steady
// speed, frame by frame; Escape calls `quit`.
//
//   auto play = PlayScene::create([] { ... });   // while a Velmora instance is current
#pragma once

#include <functional>
#include <memory>

#include "velmora/display/Sprite.h"

namespace velmora::display {
class Quad;
}

class PlayScene : public velmora::display::Sprite {
    struct Token {};

public:
    // The ship's speed in stage units per second.
    static constexpr double SPEED = 300;

    static std::shared_ptr<PlayScene> create(std::function<void()> quit);

    explicit PlayScene(Token, std::function<void()> quit) : mQuit(std::move(quit)) {}

private:
    void build();

    std::function<void()> mQuit;
    std::shared_ptr<velmora::display::Quad> mShip;
    int mDirection = 0;  // -1 left, 0 still, 1 right
};
