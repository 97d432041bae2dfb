// The host's display object as far as the native overlay needs it: position,
// scale, visibility, a name and the link to its parent container. Native
// display objects are drawn later by the host's renderer and take no input:
// pointer and key events go to the stage.
//
//   auto shape = std::make_shared<native::display::Shape>();
//   shape->setX(10); shape->setScaleX(2);
//   overlay->addChild(shape);   // shape->parent() == overlay.get()
#pragma once

#include <string>

#include "native/events/EventDispatcher.h"

namespace native::display {

class DisplayObjectContainer;

class DisplayObject : public events::EventDispatcher {
public:
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    std::string qualifiedClassName() const override { return "native.display::DisplayObject"; }

    double x() const { return mX; }
    void setX(double value) { mX = value; }
    double y() const { return mY; }
    void setY(double value) { mY = value; }
    double scaleX() const { return mScaleX; }
    void setScaleX(double value) { mScaleX = value; }
    double scaleY() const { return mScaleY; }
    void setScaleY(double value) { mScaleY = value; }
    bool visible() const { return mVisible; }
    void setVisible(bool value) { mVisible = value; }
    const std::string& name() const { return mName; }
    void setName(std::string value) { mName = std::move(value); }

    // The container that holds this object, or null. Set by the container.
    DisplayObjectContainer* parent() const { return mParent; }

protected:
    DisplayObject() = default;

private:
    friend class DisplayObjectContainer;
    double mX = 0;
    double mY = 0;
    double mScaleX = 1;
    double mScaleY = 1;
    bool mVisible = true;
    std::string mName;
    DisplayObjectContainer* mParent = nullptr;
};

}  // namespace native::display
