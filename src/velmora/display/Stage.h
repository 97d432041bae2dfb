// The root of one framework instance's display tree. It cannot be moved,
// resized, scaled, skewed, rotated or filtered; it keeps the stage size in
// stage units, the clear colour, the 3D camera (field of view and projection
// offset) and the list of objects that hear "enterFrame", which advanceTime
// delivers once per frame in the order in which they registered. Like every
// container it must be owned by a shared_ptr to take children and to deliver
// frames (a broadcast holds its receivers).
//
//   auto stage = std::make_shared<Stage>(320, 480, 0x000000);
//   stage->addChild(root);
//   stage->advanceTime(0.016);                 // every enter-frame listener on the stage
//   auto hit = stage->hitTest(native::geom::Point(10, 20), true);
//   stage->cameraPosition();                   // about (160, 240, -292.878)
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/events/EnterFrameEvent.h"

namespace velmora::native::display {
class BitmapData;
}

namespace velmora::display {

class Stage : public DisplayObjectContainer {
public:
    Stage(int width, int height, std::uint32_t color = 0);
    // Leaves no enter-frame listener pointing at the stage.
    ~Stage() override;

    std::string qualifiedClassName() const override { return "velmora.display::Stage"; }

    // Delivers this frame's enter-frame event, with passedTime in seconds as
    // its data, to every registered object; all of them see one event object.
    // An object is registered exactly while it listens for "enterFrame" and is
    // on this stage, also after listeners moved it during its removal.
    virtual void advanceTime(double passedTime);
    // Draws the stage into the back buffer through a render support of its
    // own (cleared to transparent black, or to the stage colour when not
    // transparent), copies the back buffer into destination (null: a new
    // bitmap of the back buffer's pixel size, filled with opaque white),
    // presents it, and returns the bitmap. The null-reference error without
    // a current instance with a GPU context.
    virtual std::shared_ptr<native::display::BitmapData> drawToBitmapData(
        std::shared_ptr<native::display::BitmapData> destination = nullptr,
        bool transparent = true);
    // The camera at (stageWidth / 2 + offset x, stageHeight / 2 + offset y,
    // −focalLength) of the stage, in space's 3D coordinates (null: the stage's).
    virtual std::shared_ptr<Vector3D> getCameraPosition(
        DisplayObjectRef space = nullptr, const std::shared_ptr<Vector3D>& result = nullptr);
    Vector3D& getCameraPosition(DisplayObjectRef space, Vector3D& result);

    // The object under a point in stage coordinates; the stage itself where no
    // child is hit; null outside 0 … stageWidth × 0 … stageHeight (edges included).
    DisplayObject* hitTestAt(Point2D localPoint, bool forTouch = false) override;

    // Refused with IllegalOperationError, whatever the value.
    void setWidth(double value) override;
    void setHeight(double value) override;
    void setX(double value) override;
    void setY(double value) override;
    void setScaleX(double value) override;
    void setScaleY(double value) override;
    void setRotation(double value) override;
    void setSkewX(double value) override;
    void setSkewY(double value) override;
    void setFilter(std::shared_ptr<filters::FragmentFilter> value) override;

    virtual std::uint32_t color() const { return mColor; }
    virtual void setColor(std::uint32_t value) { mColor = value; }
    virtual int stageWidth() const { return mWidth; }
    virtual void setStageWidth(int value) { mWidth = value; }
    virtual int stageHeight() const { return mHeight; }
    virtual void setStageHeight(int value) { mHeight = value; }
    // The camera's distance from the stage plane, derived from the field of view.
    virtual double focalLength() const;
    virtual void setFocalLength(double value);
    // Radians.
    virtual double fieldOfView() const { return mFieldOfView; }
    virtual void setFieldOfView(double value) { mFieldOfView = value; }
    // The stage's own point: changing it changes the offset.
    virtual const std::shared_ptr<Point>& projectionOffset() const { return mProjectionOffset; }
    // Copies x and y; null raises the null-reference error.
    virtual void setProjectionOffset(const std::shared_ptr<Point>& value);
    // The camera in stage coordinates, in the stage's own vector, which the next call overwrites.
    virtual std::shared_ptr<Vector3D> cameraPosition();

protected:
    // For "enterFrame" asked of the stage itself: the registered objects, in order.
    void getChildEventListeners(const Child& object, std::string_view eventType,
                                std::vector<Child>& listeners) override;

private:
    friend class DisplayObject;

    // Appends the object, which must not be listed yet.
    void addEnterFrameListener(DisplayObject* listener);
    // Removes the object's entry; nothing when it has none.
    void removeEnterFrameListener(DisplayObject* listener);

    int mWidth;
    int mHeight;
    std::uint32_t mColor;
    double mFieldOfView = 1.0;
    std::shared_ptr<Point> mProjectionOffset;
    std::shared_ptr<Vector3D> mCameraPosition;
    std::shared_ptr<events::EnterFrameEvent> mEnterFrameEvent;
    // Not owned: each object leaves the list before it goes, and the stage
    // clears their links before it goes.
    std::vector<DisplayObject*> mEnterFrameListeners;
};

}  // namespace velmora::display
