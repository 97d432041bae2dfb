// The application's root scene: the embedded picture twice, its top-left
// 150 x 80 part through a pixel mask at (150, 150) and the whole picture
// unmasked at (300, 150), where the masked strip ends. It is built once and
// never changes: no listeners, no animation, no input.
//
//   auto velmora = velmora::core::Velmora::create(app::GameScene::classObject(), nativeStage);
//   // once the context exists the framework makes the scene as its root
#pragma once

#include <memory>
#include <string>

#include "velmora/display/Sprite.h"
#include "velmora/native/Class.h"

namespace velmora::display {
class Image;
}
namespace velmora::extensions {
class PixelMaskDisplayObject;
}

namespace app {

class GameScene : public velmora::display::Sprite {
    struct Token {};

public:
    // A scene with its children; it needs a current Velmora instance with a
    // context (the pixel mask's render textures).
    static std::shared_ptr<GameScene> create();
    // The root class that the framework makes the scene from, "app::GameScene".
    static std::shared_ptr<velmora::native::Class> classObject();

    explicit GameScene(Token);

    std::string qualifiedClassName() const override { return "app::GameScene"; }

private:
    // Adding children needs the scene's own shared_ptr, so the steps after
    // the base constructor run here, before anyone else sees the scene.
    void build();
    std::shared_ptr<velmora::display::Image> makePictureImage() const;

    std::shared_ptr<velmora::native::Class> btn;
    std::shared_ptr<velmora::extensions::PixelMaskDisplayObject> maskBox;
    std::shared_ptr<velmora::display::Image> soldierBox;
};

}  // namespace app
