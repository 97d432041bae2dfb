// The display-object parameter of the tree's calls: a non-owning reference,
// made implicitly from a raw pointer (what hitTest, parent(), root(), stage()
// and base() return), from a shared_ptr of any display-object class (what
// getChildAt, getChildByName and mask() return), or from nullptr. So every
// query's answer can be handed straight to every call:
//
//   DisplayObject* hit = stage->hitTest(point);
//   if (hit) {
//       // The handle keeps the object alive when the tree held the only one.
//       auto kept = hit->parent()->removeChild(hit);
//       other->addChild(kept);
//   }
//
// Calls that keep the object (addChild, addChildAt, setMask) take its owning
// shared_ptr from the object itself; the reference lives only for the call.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>

namespace velmora::display {

class DisplayObject;

class DisplayObjectRef {
public:
    DisplayObjectRef(std::nullptr_t = nullptr) {}
    DisplayObjectRef(DisplayObject* object) : mObject(object) {}
    template <class T>
    requires std::convertible_to<T*, DisplayObject*> DisplayObjectRef(
        const std::shared_ptr<T>& object)
        : mObject(object.get()) {}

    DisplayObject* get() const { return mObject; }
    DisplayObject* operator->() const { return mObject; }
    DisplayObject& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    DisplayObject* mObject = nullptr;
};

}  // namespace velmora::display
