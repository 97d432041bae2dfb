#include "velmora/native/display/DisplayObjectContainer.h"

#include <algorithm>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/events/Event.h"

namespace velmora::native::display {

DisplayObjectContainer::~DisplayObjectContainer() {
    // Releasing a child that nothing else holds would run its destructor
    // inside this one, one level deeper per level of the tree: its children
    // are taken over first, so a deep tree goes in a loop, not on the stack.
    std::vector<std::shared_ptr<DisplayObject>> releasing = std::move(mChildren);
    while (!releasing.empty()) {
        std::shared_ptr<DisplayObject> child = std::move(releasing.back());
        releasing.pop_back();
        child->mParent = nullptr;  // its container is going away
        if (child.use_count() == 1) {
            if (auto* container = dynamic_cast<DisplayObjectContainer*>(child.get())) {
                for (auto& grandchild : container->mChildren)
                    releasing.push_back(std::move(grandchild));
                container->mChildren.clear();
            }
        }
    }
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(
    const std::shared_ptr<DisplayObject>& child) {
    if (!child) throw TypeError("Error #2007: Parameter child must be non-null.", 2007);
    for (const DisplayObject* node = this; node; node = node->mParent) {
        if (node == child.get()) {
            throw ArgumentError(
                "Error #2024: An object cannot be added as a child of itself or one of its "
                "children (or children's children, etc.).",
                2024);
        }
    }
    // Keeps the child alive while it moves between lists.
    std::shared_ptr<DisplayObject> held = child;
    if (DisplayObjectContainer* former = child->mParent) {
        const auto& siblings = former->mChildren;
        former->detach(static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), child) -
                                                siblings.begin()));
    }
    mChildren.push_back(held);
    held->mParent = this;
    touch();
    if (stage()) announceAddedToStage(held);
    return held;
}

void DisplayObjectContainer::announceAddedToStage(const std::shared_ptr<DisplayObject>& child) {
    // The subtree is listed before any listener runs, parents before their
    // children, so listeners that change the tree change nothing of the walk.
    std::vector<std::shared_ptr<DisplayObject>> reached{child};
    for (std::size_t i = 0; i < reached.size(); ++i) {
        if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(reached[i].get())) {
            reached.insert(reached.end(), container->mChildren.begin(), container->mChildren.end());
        }
    }
    for (const auto& object : reached)
        object->dispatchEvent(std::make_shared<events::Event>(events::Event::ADDED_TO_STAGE));
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(
    const std::shared_ptr<DisplayObject>& child) {
    if (!child) throw TypeError("Error #2007: Parameter child must be non-null.", 2007);
    const auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end()) {
        throw ArgumentError(
            "Error #2025: The supplied DisplayObject must be a child of the caller.", 2025);
    }
    std::shared_ptr<DisplayObject> held = child;
    detach(static_cast<std::size_t>(it - mChildren.begin()));
    return held;
}

void DisplayObjectContainer::detach(std::size_t index) {
    mChildren[index]->mParent = nullptr;
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
    touch();
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(std::int32_t index) const {
    if (index < 0 || index >= numChildren()) {
        throw RangeError("Error #2006: The supplied index " + std::to_string(index) +
                             " is out of bounds (" + std::to_string(numChildren()) + " children).",
                         2006);
    }
    return mChildren[static_cast<std::size_t>(index)];
}

bool DisplayObjectContainer::contains(const std::shared_ptr<DisplayObject>& object) const {
    for (const DisplayObject* node = object.get(); node; node = node->parent()) {
        if (node == this) return true;
    }
    return false;
}

}  // namespace velmora::native::display
