// The general-purpose concrete container that applications create and
// subclass. A clip rectangle, in the sprite's own coordinates, limits what
// of it is drawn and hit: the GPU's scissor follows its axis-aligned box on
// the stage, cut to the clip rectangles of the sprites around it.
// Flattening compiles the whole subtree into a few quad batches at the next
// render; from then on the sprite draws those (one draw call each, no walk
// of its children) until it is flattened again or unflattened. Changes below
// a flattened sprite show only after the next flatten.
//
//   using namespace velmora;
//   auto sprite = std::make_shared<Sprite>();
//   sprite->addChild(image);
//   sprite->setClipRect(std::make_shared<native::geom::Rectangle>(0, 0, 100, 50));
//   stage->addChild(sprite);
//   sprite->flatten();                 // compiled at the next render
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velmora/display/DisplayObjectContainer.h"

namespace velmora::display {

class QuadBatch;

class Sprite : public DisplayObjectContainer {
public:
    Sprite();
    ~Sprite() override;

    std::string qualifiedClassName() const override { return "velmora.display::Sprite"; }

    // The compiled batches, then the container.
    void dispose() override;
    // The container's bounds, cut to the clip rectangle's box in targetSpace.
    Rect2D boundsIn(DisplayObjectRef targetSpace) override;
    // Null for a point outside the clip rectangle (right and bottom edges outside).
    DisplayObject* hitTestAt(Point2D localPoint, bool forTouch = false) override;
    // The children, or the compiled batches when flattened (compiling first
    // when asked to), inside the clip rectangle when there is one; nothing at
    // all when its box on the stage leaves nothing of the clip in force. A
    // compile that raises leaves the clip stack as it found it and the
    // request pending.
    void render(core::RenderSupport& support, double parentAlpha) override;

    // Asks for a compile at the next render and broadcasts "flatten" over the
    // subtree now. ignoreChildOrder: batches of equal state are merged, which
    // may change the drawing order.
    virtual void flatten(bool ignoreChildOrder = false);
    // Drops the request and the batches: the children draw again.
    virtual void unflatten();
    virtual bool isFlattened() const { return mFlattenedContents || mFlattenRequested; }
    // Disposes the batches; a pending request stays.
    virtual void disposeFlattenedContents();
    // The compiled batches (null when there are none), for tests and tools.
    const std::vector<std::shared_ptr<QuadBatch>>* flattenedContents() const {
        return mFlattenedContents.get();
    }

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

    using Batches = std::vector<std::shared_ptr<QuadBatch>>;

    // Draws the batches (the sprite is flattened), compiling them first when
    // a compile is pending.
    void renderFlattened(core::RenderSupport& support, double parentAlpha);
    // The pending compile. The walk draws filtered children, whose code may
    // flatten, unflatten or dispose the sprite or drop its last owner (the
    // caller holds the sprite): the vector is held, batches let go meanwhile are disposed
    // when the walk ends, and a request made meanwhile stays pending.
    void compileFlattened(core::RenderSupport& support);

    std::shared_ptr<Batches> mFlattenedContents;
    // The vector a running compile fills, or null.
    const Batches* mCompiling = nullptr;
    bool mFlattenRequested = false;
    bool mFlattenOptimized = false;
    std::shared_ptr<Rectangle> mClipRect;
};

}  // namespace velmora::display
