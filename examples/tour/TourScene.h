// The tour's scene: one row per topic of the guide, each built by one member
// function. It reads its pictures and its font from the folder TOUR_ASSETS.
//
//   auto scene = TourScene::create();   // while a Velmora instance is current
#pragma once

#include <memory>
#include <string>

#include "velmora/display/Sprite.h"
#include "velmora/native/Class.h"
#include "velmora/native/geom/Point.h"

namespace velmora::display {
class Image;
class Quad;
}  // namespace velmora::display
namespace velmora::textures {
class RenderTexture;
class Texture;
}  // namespace velmora::textures

class TourScene : public velmora::display::Sprite {
    struct Token {};

public:
    static std::shared_ptr<TourScene> create();
    // The root class that main hands to Velmora::create.
    static std::shared_ptr<velmora::native::Class> classObject();

    explicit TourScene(Token) {}

private:
    void build();
    void addPictures();
    void addAnimations();
    void addTouches();
    void addText();
    void addTrail();
    void paintTrail();
    void addMasks();
    void followWindowSize();
    void restoreAfterLostContext();
    void rehearse();

    std::shared_ptr<velmora::textures::Texture> mPicture;
    std::shared_ptr<velmora::display::Quad> mDraggable;
    std::shared_ptr<velmora::native::geom::Point> mMovement =
        std::make_shared<velmora::native::geom::Point>();
    std::shared_ptr<velmora::textures::RenderTexture> mCanvas;
    std::shared_ptr<velmora::display::Quad> mBrush;
    std::shared_ptr<velmora::display::Quad> mEraser;
};
