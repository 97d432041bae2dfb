// One touch point: a finger, the mouse (id 0) or the simulated second touch
// (id 1). It keeps the point's current and previous stage position, phase,
// pressure, contact size, tap count, the time of its latest update, the object
// that it hit and that object's bubble chain (the object, then its ancestors
// up to the root). The touch processor writes it; listeners read it from a
// TouchEvent and ask for positions in their own coordinates.
//
//   auto touch = event->getTouch(self, TouchPhase::MOVED);   // self: the listening object
//   if (touch) {
//       auto delta = touch->getMovement(parent);   // a new point
//       touch->getLocation(self, helperPoint);     // into helperPoint: allocates nothing
//   }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "velmora/display/DisplayObject.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/native/Object.h"
#include "velmora/native/geom/Point.h"

namespace velmora::events {

class TouchEvent;

class Touch : public native::Object {
public:
    using Point = native::geom::Point;
    using BubbleChain = std::vector<std::shared_ptr<EventDispatcher>>;

    // Phase "hover", no target, pressure and size 1, positions and timestamp NaN.
    explicit Touch(int id);

    std::string qualifiedClassName() const override { return "velmora.events::Touch"; }
    // "Touch 1: globalX=100, globalY=50.5, phase=began"
    std::string toString() const override;

    // The current position in space's coordinates, written into resultPoint
    // when given, else into a new point. A null space raises the
    // null-reference error.
    virtual std::shared_ptr<Point> getLocation(
        display::DisplayObject* space, const std::shared_ptr<Point>& resultPoint = nullptr) const;
    // The previous position in space's coordinates.
    virtual std::shared_ptr<Point> getPreviousLocation(
        display::DisplayObject* space, const std::shared_ptr<Point>& resultPoint = nullptr) const;
    // The current location minus the previous one, both converted into
    // space's coordinates, so the movement follows the space's scale and turn.
    virtual std::shared_ptr<Point> getMovement(
        display::DisplayObject* space, const std::shared_ptr<Point>& resultPoint = nullptr) const;
    // Whether target is in the bubble chain: the target or an ancestor that it
    // had when it became the target.
    virtual bool isTouching(const display::DisplayObject* target) const;
    // A copy of every field; its chain is built anew from the target's present ancestors.
    virtual std::shared_ptr<Touch> clone() const;

    int id() const { return mID; }
    double previousGlobalX() const { return mPreviousGlobalX; }
    double previousGlobalY() const { return mPreviousGlobalY; }
    // Writing a position keeps the old one as the previous position (the new
    // one when the old was never written).
    double globalX() const { return mGlobalX; }
    virtual void setGlobalX(double value);
    double globalY() const { return mGlobalY; }
    virtual void setGlobalY(double value);
    int tapCount() const { return mTapCount; }
    virtual void setTapCount(int value) { mTapCount = value; }
    const std::string& phase() const { return mPhase; }
    virtual void setPhase(std::string value) { mPhase = std::move(value); }
    const std::shared_ptr<display::DisplayObject>& target() const { return mTarget; }
    // A different object rebuilds the bubble chain from its present
    // ancestors; the object already held leaves the chain as it is.
    virtual void setTarget(const std::shared_ptr<display::DisplayObject>& value);
    double timestamp() const { return mTimestamp; }
    virtual void setTimestamp(double value) { mTimestamp = value; }
    double pressure() const { return mPressure; }
    virtual void setPressure(double value) { mPressure = value; }
    double width() const { return mWidth; }
    virtual void setWidth(double value) { mWidth = value; }
    double height() const { return mHeight; }
    virtual void setHeight(double value) { mHeight = value; }
    bool cancelled() const { return mCancelled; }
    virtual void setCancelled(bool value) { mCancelled = value; }

    // For the touch classes: sends the event along the bubble chain; nothing
    // without a target.
    virtual void dispatchEvent(const std::shared_ptr<TouchEvent>& event);
    // For the touch classes: the chain as it stands. It is rebuilt in place
    // when the target changes, so a path that must outlive that is copied.
    const BubbleChain& bubbleChain() const { return mBubbleChain; }

private:
    void updateBubbleChain();

    int mID;
    double mGlobalX;
    double mGlobalY;
    double mPreviousGlobalX;
    double mPreviousGlobalY;
    int mTapCount = 0;
    std::string mPhase;
    std::shared_ptr<display::DisplayObject> mTarget;
    double mTimestamp;
    double mPressure = 1.0;
    double mWidth = 1.0;
    double mHeight = 1.0;
    bool mCancelled = false;
    // Holds its objects, so a chain that a pass walks cannot lose one.
    BubbleChain mBubbleChain;
};

}  // namespace velmora::events
