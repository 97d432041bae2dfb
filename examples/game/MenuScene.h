// The menu: a Play button that slides in and takes touches once it stands
// still. A tap on it, or Enter, calls `play`; Escape ends the run.
//
//   auto menu = MenuScene::create([] { ... });   // while a Velmora instance is current
#pragma once

#include <functional>
#include <memory>

#include "velmora/display/Sprite.h"
#include "velmora/native/geom/Point.h"

namespace velmora::display {
class Image;
}
namespace velmora::textures {
class Texture;
}

class MenuScene : public velmora::display::Sprite {
    struct Token {};

public:
    static std::shared_ptr<MenuScene> create(std::function<void()> play);

    explicit MenuScene(Token, std::function<void()> play) : mPlay(std::move(play)) {}

    // Lets go of what the scene made: its tween and its texture.
    void dispose() override;

private:
    void build();

    std::function<void()> mPlay;
    std::shared_ptr<velmora::textures::Texture> mButtonTexture;
    std::shared_ptr<velmora::display::Image> mButton;
    std::shared_ptr<velmora::native::geom::Point> mLocation =
        std::make_shared<velmora::native::geom::Point>();
};
