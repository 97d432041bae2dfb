// The abstract display object that holds an ordered list of children: index 0
// is drawn first (at the back), hit tests run from the last index down. It owns
// its children, keeps each child's parent link in step with the list, sends
// "added", "removed", "addedToStage" and "removedFromStage", broadcasts events
// to its subtree and disposes its children with itself. A container that
// takes children must be owned by a shared_ptr, as the children it takes: both
// are held by the bubble chains of the notifications (IllegalOperationError
// otherwise, before anything changes). Calls take a child as a raw pointer or
// a shared_ptr alike (DisplayObjectRef).
//
//   auto sprite = std::make_shared<Sprite>();
//   sprite->addChild(leaf);                    // leaf->parent() == sprite.get()
//   sprite->addChildAt(other, 0);              // behind leaf
//   sprite->getChildAt(-1);                    // leaf: negative indices count from the end
//   sprite->broadcastEventWith("flatten");     // every listening object below, sprite first
//   sprite->removeChild(sprite->hitTest(point));  // what a query answers, a call takes
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "velmora/display/DisplayObject.h"
#include "velmora/native/Function.h"
#include "velmora/native/Value.h"

namespace velmora::display {

class DisplayObjectContainer : public DisplayObject {
public:
    using Child = std::shared_ptr<DisplayObject>;

    // Clears the parent link of every child that still names this container,
    // then lets the children go first to last while this container is still
    // alive (a subclass's destructor runs with them still held). A deep tree
    // takes bounded stack: below a nesting of some hundred levels, containers
    // that nothing else holds are released after the outermost one's children.
    ~DisplayObjectContainer() override;

    std::string qualifiedClassName() const override {
        return "velmora.display::DisplayObjectContainer";
    }

    // Disposes the children, last first (they stay in the list), then the
    // object itself; a child whose dispose raises stops none of it, and the
    // first error passes on at the end. Plain sprites below are disposed in
    // a loop, not by recursion.
    void dispose() override;
    // The union of all children's bounds (invisible ones included); without
    // children a zero-sized rectangle at the container's origin.
    Rect2D boundsIn(DisplayObjectRef targetSpace) override;
    // The topmost child hit, or null; with touchGroup and forTouch the container itself.
    DisplayObject* hitTestAt(Point2D localPoint, bool forTouch = false) override;
    // Draws every child with a visible area, first to last (the count taken
    // once): its matrix pushed, its blend mode set ("auto" keeps the one in
    // force), its mask pushed, drawn by its filter or by itself, then all of
    // it undone. The container itself draws nothing.
    void render(core::RenderSupport& support, double parentAlpha) override;

    virtual Child addChild(DisplayObjectRef child);
    // Takes the child from its former parent. RangeError "Invalid child index"
    // outside 0 … numChildren; ArgumentError, with nothing changed, when the
    // child is this container or one of its ancestors, or when this container
    // could be reached from the child through children and masks (the mask
    // setter's error).
    virtual Child addChildAt(DisplayObjectRef child, int index);
    // Returns the argument (null for an object that no shared_ptr owns); an
    // object that is not a child stays as it is.
    virtual Child removeChild(DisplayObjectRef child, bool dispose = false);
    virtual Child removeChildAt(int index, bool dispose = false);
    // A negative or too large endIndex means the last child.
    virtual void removeChildren(int beginIndex = 0, int endIndex = -1, bool dispose = false);
    virtual Child getChildAt(int index) const;
    virtual Child getChildByName(const native::NullableString& name) const;
    virtual int getChildIndex(DisplayObjectRef child) const;
    // The index is read against the list without the child: a negative one
    // counts from its end, one past its end appends.
    virtual void setChildIndex(DisplayObjectRef child, int index);
    virtual void swapChildren(DisplayObjectRef child1, DisplayObjectRef child2);
    virtual void swapChildrenAt(int index1, int index2);
    // Stable: compareFunction(a, b) ≤ 0 keeps a before b; NaN counts as above 0.
    virtual void sortChildren(const native::Function& compareFunction);
    // Whether the object is this container or lies below it.
    virtual bool contains(DisplayObjectRef child) const;
    // Dispatches a non-bubbling event to every object of the subtree that
    // listens for it, this container first, parents before children. The
    // receivers are fixed before the first listener runs.
    virtual void broadcastEvent(const std::shared_ptr<events::Event>& event);
    virtual void broadcastEventWith(std::string_view type, const native::Value& data = {});
    virtual int numChildren() const { return static_cast<int>(mChildren.size()); }
    virtual bool touchGroup() const { return mTouchGroup; }
    virtual void setTouchGroup(bool value) { mTouchGroup = value; }

protected:
    DisplayObjectContainer();

    // Appends every object of object's subtree that listens for eventType, in
    // depth-first pre-order; called on the broadcasting container at every level.
    virtual void getChildEventListeners(const Child& object, std::string_view eventType,
                                        std::vector<Child>& listeners);

private:
    friend class DisplayObject;

    // Refuses, with the error of the check that fails, a child whose link to
    // this container would close a cycle through parents, or through children
    // and masks, or whose 3D mark (or unmark) would be too deep to walk.
    void checkNewChild(DisplayObject& child);
    // Removes up to deleteCount entries from startIndex on (negative: from the
    // end) and inserts insertee there when given.
    void spliceChildren(int startIndex, std::uint32_t deleteCount = 4294967295u,
                        const Child& insertee = nullptr);
    // Stable top-down merge sort of v[start … start + length) through
    // v[buffer … buffer + length).
    static void mergeSort(std::vector<Child>& v, const native::Function& compareFunc,
                          std::size_t start, std::size_t length, std::size_t buffer);

    std::vector<Child> mChildren;
    // Nested renders of this container in progress, and the children taken
    // out of the list meanwhile, released when the outermost one ends.
    int mRenderDepth = 0;
    std::vector<Child> mHeldWhileRendering;
    bool mTouchGroup = false;
};

}  // namespace velmora::display
