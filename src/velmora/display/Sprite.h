// The general-purpose concrete container that applications create and
// subclass. A clip rectangle, in the sprite's own coordinates, limits what
// of it is drawn and hit: the GPU's scissor follows its axis-aligned box on
// the stage, cut to the clip rectangles of the sprites around it.
//
//   auto sprite = std::make_shared<Sprite>();
//   sprite->addChild(image);
//   sprite->setClipRect(std::make_shared<native::geom::Rectangle>(0, 0, 100, 50));
//   stage->addChild(sprite);
#pragma once

#include <memory>
#include <string>

#include "velmora/display/DisplayObjectContainer.h"

namespace velmora::display {

class Sprite : public DisplayObjectContainer {
public:
    Sprite();

    std::string qualifiedClassName() const override { return "velmora.display::Sprite"; }

    // The container's bounds, cut to the clip rectangle's box in targetSpace.
    Rect2D boundsIn(DisplayObjectRef targetSpace) override;
    // Null for a point outside the clip rectangle (right and bottom edges outside).
    DisplayObject* hitTestAt(Point2D localPoint, bool forTouch = false) override;
    // The children, inside the clip rectangle when there is one; nothing at
    // all when its box on the stage leaves nothing of the clip in force.
    void render(core::RenderSupport& support, double parentAlpha) override;

    // The sprite's own rectangle (changing it changes the clipping), or null.
    virtual const std::shared_ptr<Rectangle>& clipRect() const { return mClipRect; }
    // Copies the rectangle; null removes clipping.
    virtual void setClipRect(const std::shared_ptr<Rectangle>& value);
    // The axis-aligned box of the clip rectangle in targetSpace (null: the
    // topmost ancestor's space), written into resultRect when given; null
    // without a clip rectangle.
    virtual std::shared_ptr<Rectangle> getClipRect(
        DisplayObjectRef targetSpace, const std::shared_ptr<Rectangle>& resultRect = nullptr);

private:
    // The box of the clip rectangle, which must exist, in targetSpace.
    Rect2D clipBoxIn(DisplayObjectRef targetSpace);

    std::shared_ptr<Rectangle> mClipRect;
};

}  // namespace velmora::display
