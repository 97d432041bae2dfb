/*
 * Builds a fixed display tree in two stages: create() first makes the shared object, then runs
 * build(), which adds children to it. Both pictures come from makePictureImage(), which goes from
 * the embedded class to a new bitmap, a texture and an image on each call.
 */
#include "app/GameScene.h"

#include "app/EmbeddedPicture.h"
#include "velmora/display/Image.h"
#include "velmora/display/Quad.h"
#include "velmora/extensions/PixelMaskDisplayObject.h"
#include "velmora/native/Error.h"
#include "velmora/native/display/Bitmap.h"
#include "velmora/textures/Texture.h"

namespace app {

namespace {
constexpr double MASK_WIDTH = 150, MASK_HEIGHT = 80;
constexpr double MASK_BOX_X = 150, MASK_BOX_Y = 150;
// Equals MASK_BOX_X + MASK_WIDTH, 150 + 150, so the two pictures meet only while these constants
// change together.
constexpr double PICTURE_X = 300, PICTURE_Y = 150;
}  // namespace

std::shared_ptr<GameScene> GameScene::create() {
    auto scene = std::make_shared<GameScene>(Token{});
    scene->build();
    return scene;
}

std::shared_ptr<velmora::native::Class> GameScene::classObject() {
    static const auto cls = std::make_shared<velmora::native::Class>(
        "app::GameScene", [] { return GameScene::create(); });
    return cls;
}

GameScene::GameScene(Token) : btn(EmbeddedPicture::classObject()) {}

void GameScene::build() {
    // Held only by the pixel mask, never added to a container. Opaque, so
    // nothing inside the 150 x 80 area is dimmed.
    auto mask = std::make_shared<velmora::display::Quad>(MASK_WIDTH, MASK_HEIGHT, 0x000000, true);
    maskBox = std::make_shared<velmora::extensions::PixelMaskDisplayObject>(-1);
    maskBox->setX(MASK_BOX_X);
    maskBox->setY(MASK_BOX_Y);
    maskBox->setMask(mask);
    addChild(maskBox);

    // The member ends up naming the second image; after that assignment this first one is reached
    // only through maskBox.
    soldierBox = makePictureImage();
    maskBox->addChild(soldierBox);

    // A second bitmap, texture and image of its own.
    soldierBox = makePictureImage();
    soldierBox->setX(PICTURE_X);
    soldierBox->setY(PICTURE_Y);
    addChild(soldierBox);
}

std::shared_ptr<velmora::display::Image> GameScene::makePictureImage() const {
    auto bitmap = std::dynamic_pointer_cast<velmora::native::display::Bitmap>(btn->newInstance());
    // The cast gives null if the class made something other than a Bitmap, and this stops it
    // before the texture call.
    if (!bitmap) throw velmora::native::TypeError::nullReference();
    auto texture = velmora::textures::Texture::fromBitmap(bitmap, true, false, 1, "bgra", false);
    return std::make_shared<velmora::display::Image>(texture);
}

}  // namespace app
