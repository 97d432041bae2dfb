// A display object with an ordered child list, the first child at the
// bottom. The container holds its children; each child points back to it
// through parent(), and the link is cleared on removal and when the container
// goes away. A container going away releases what only it holds in a loop,
// not one nested destructor per level, so a deep tree never ends the stack.
//
//   sprite->addChild(background);       // index 0
//   sprite->addChild(label);            // index 1, above the background
//   sprite->removeChild(background);    // background->parent() == nullptr
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "velmora/native/display/DisplayObject.h"

namespace velmora::native::display {

class DisplayObjectContainer : public DisplayObject {
public:
    ~DisplayObjectContainer() override;

    std::string qualifiedClassName() const override {
        return "native.display::DisplayObjectContainer";
    }

    // Adds the child on top, first removing it from the container that holds
    // it (this one included). Returns the child. A null child is a TypeError;
    // the container itself or one of its ancestors is an ArgumentError. When
    // the container is on a stage, "addedToStage" then goes to the child and
    // to everything below it, parents first (the objects are listed before
    // the first listener runs).
    std::shared_ptr<DisplayObject> addChild(const std::shared_ptr<DisplayObject>& child);
    // Removes a child of this container and returns it. A null child is a
    // TypeError, any other object an ArgumentError.
    std::shared_ptr<DisplayObject> removeChild(const std::shared_ptr<DisplayObject>& child);

    std::int32_t numChildren() const { return static_cast<std::int32_t>(mChildren.size()); }
    // The child at an index from 0 to numChildren() - 1; others are a RangeError.
    std::shared_ptr<DisplayObject> getChildAt(std::int32_t index) const;
    // Whether the object is this container or lies anywhere below it.
    bool contains(const std::shared_ptr<DisplayObject>& object) const;

    // The children in order, for the renderer's walk.
    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return mChildren; }

protected:
    DisplayObjectContainer() = default;

private:
    void detach(std::size_t index);
    static void announceAddedToStage(const std::shared_ptr<DisplayObject>& child);
    std::vector<std::shared_ptr<DisplayObject>> mChildren;
};

}  // namespace velmora::native::display
