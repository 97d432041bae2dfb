/*
 * Draws a circle into a bitmap, uploads it once as a texture and shows it through two child images
 * whose places are tied by a centre point. Moves end in moveMarker, which derives the mock
 * position from the real one and the centre. The children's own x and y are the only record of
 * both positions, so the getters read them back.
 */
#include "velmora/events/TouchMarker.h"

#include <cmath>

#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/native/Number.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Shape.h"
#include "velmora/textures/Texture.h"

namespace velmora::events {

namespace {

// An image of the circle, pivoted at its centre; an empty sprite without one.
std::shared_ptr<display::DisplayObject> newMarker(
    const std::shared_ptr<textures::Texture>& texture) {
    std::shared_ptr<display::DisplayObject> marker;
    if (texture) {
        marker = std::make_shared<display::Image>(texture);
        marker->setPivotX(texture->width() / 2);
        marker->setPivotY(texture->height() / 2);
    } else {
        marker = std::make_shared<display::Sprite>();
    }
    // Otherwise the stage's hit test could find the marker under the pointer instead of the object
    // below it.
    marker->setTouchable(false);
    return marker;
}

std::shared_ptr<textures::Texture> createTexture() {
    if (!core::Velmora::currentContext()) return nullptr;
    const double scale = core::Velmora::currentContentScaleFactor();
    return textures::Texture::fromBitmapData(TouchMarker::drawCircle(scale), false, false, scale);
}

}  // namespace

std::shared_ptr<native::display::BitmapData> TouchMarker::drawCircle(double scale) {
    const double radius = 12 * scale;
    const double thickness = 1.5 * scale;
    const std::int32_t size = native::toInt32(32 * scale);
    // Dividing by 2.0 keeps the half pixel of an odd size: scale 1.3 gives size 41 and centre
    // 20.5.
    const double centre = size / 2.0;
    auto shape = std::make_shared<native::display::Shape>();
    auto& graphics = shape->graphics();
    graphics.lineStyle(thickness, 0x000000, 0.3);
    // Drawn before beginFill, so it stays an outline. At scale 1 it covers radii 12.75 to 14.25,
    // starting where the white edge ends and fitting within the 16 pixels from centre to side.
    graphics.drawCircle(centre, centre, radius + thickness);
    graphics.beginFill(0xFFFFFF, 0.4);
    graphics.lineStyle(thickness, 0xFFFFFF, 1.0);
    graphics.drawCircle(centre, centre, radius);
    graphics.endFill();
    auto bitmap = std::make_shared<native::display::BitmapData>(size, size, true, 0);
    bitmap->draw(shape);
    return bitmap;
}

TouchMarker::TouchMarker() : mTexture(createTexture()) {
    mRealMarker = newMarker(mTexture);
    mMockMarker = newMarker(mTexture);
}

void TouchMarker::dispose() {
    if (mTexture) mTexture->dispose();
    Sprite::dispose();
}

std::shared_ptr<TouchMarker> TouchMarker::create() {
    // The constructor is protected, which rules out make_shared here.
    std::shared_ptr<TouchMarker> marker(new TouchMarker());
    marker->addChild(marker->mRealMarker);
    marker->addChild(marker->mMockMarker);
    return marker;
}

void TouchMarker::moveMarker(double x, double y, bool withCenter) {
    if (withCenter) {
        // Measured from the old position, so this must precede setX and setY.
        mCenter.x += x - mRealMarker->x();
        mCenter.y += y - mRealMarker->y();
    }
    mRealMarker->setX(x);
    mRealMarker->setY(y);
    mMockMarker->setX(2 * mCenter.x - x);
    mMockMarker->setY(2 * mCenter.y - y);
}

void TouchMarker::moveCenter(double x, double y) {
    mCenter.setTo(x, y);
    // The real position is passed unchanged, just to recompute the mock one.
    moveMarker(realX(), realY());
}

double TouchMarker::realX() const {
    return mRealMarker->x();
}

double TouchMarker::realY() const {
    return mRealMarker->y();
}

double TouchMarker::mockX() const {
    return mMockMarker->x();
}

double TouchMarker::mockY() const {
    return mMockMarker->y();
}

}  // namespace velmora::events
