// The host's display object as far as the native overlay needs it: position,
// scale, alpha, visibility, a name, the link to its parent container and the
// stage it is on. Native display objects take no input: pointer and key
// events go to the stage. The renderer (DisplayListRenderer) draws them.
//
//   auto shape = std::make_shared<native::display::Shape>();
//   shape->setX(10); shape->setScaleX(2); shape->setAlpha(0.5);
//   overlay->addChild(shape);   // shape->parent() == overlay.get()
//   shape->stage();             // the stage once overlay is on it, else null
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "velmora/native/display/nextRevision.h"
#include "velmora/native/events/EventDispatcher.h"

namespace velmora::native::display {

class DisplayObjectContainer;
class Stage;

class DisplayObject : public events::EventDispatcher {
public:
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    std::string qualifiedClassName() const override { return "native.display::DisplayObject"; }

    double x() const { return mX; }
    void setX(double value) { change(mX, value); }
    double y() const { return mY; }
    void setY(double value) { change(mY, value); }
    double scaleX() const { return mScaleX; }
    void setScaleX(double value) { change(mScaleX, value); }
    double scaleY() const { return mScaleY; }
    void setScaleY(double value) { change(mScaleY, value); }
    // Opacity from 0 to 1, applied to the object and everything in it; values
    // outside are kept and drawn as the nearer end (NaN draws nothing).
    double alpha() const { return mAlpha; }
    void setAlpha(double value) { change(mAlpha, value); }
    bool visible() const { return mVisible; }
    void setVisible(bool value) { change(mVisible, value); }
    const std::string& name() const { return mName; }
    void setName(std::string value) { mName = std::move(value); }

    // The container that holds this object, or null. Set by the container.
    DisplayObjectContainer* parent() const { return mParent; }
    // The stage at the top of this object's ancestors (the object itself when
    // it is the stage), or null when the object is not on a stage.
    std::shared_ptr<Stage> stage() const;

    // A stamp (see nextRevision) that changes whenever the object's placement,
    // alpha, visibility or content changes; a container's also changes with
    // its child list. Subclasses add the stamps of the content they show.
    virtual std::uint64_t revision() const { return mRevision; }

protected:
    DisplayObject() = default;
    // Takes a new stamp: what the object shows has changed.
    void touch() { mRevision = nextRevision(); }

private:
    friend class DisplayObjectContainer;
    template <class T>
    void change(T& field, T value) {
        field = value;
        touch();
    }

    double mX = 0;
    double mY = 0;
    double mScaleX = 1;
    double mScaleY = 1;
    double mAlpha = 1;
    bool mVisible = true;
    std::string mName;
    DisplayObjectContainer* mParent = nullptr;
    std::uint64_t mRevision = nextRevision();
};

}  // namespace velmora::native::display
