#include "velmora/display/DisplayObjectContainer.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "native/ArgumentError.h"
#include "native/ClassState.h"
#include "native/RangeError.h"
#include "native/TypeError.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/events/Event.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/utils/MatrixUtil.h"

namespace velmora::display {

namespace {

using Child = DisplayObjectContainer::Child;
using native::geom::Matrix;
using native::geom::Point;
using native::geom::Rectangle;
using utils::MatrixUtil;

// Scratch objects shared by all containers. The broadcast list and the sort
// buffer hold strong references and are used by ranges, so that nested
// broadcasts and sorts stack on them.
struct Scratch {
    std::shared_ptr<Matrix> helperMatrix = std::make_shared<Matrix>();
    std::shared_ptr<Point> helperPoint = std::make_shared<Point>();
    std::vector<Child> broadcastListeners;
    std::vector<Child> sortBuffer;
};

Scratch& scratch() {
    static Scratch s;
    static const bool registered = native::ClassState::addResetHook([] {
        s.broadcastListeners.clear();
        s.sortBuffer.clear();
    });
    (void)registered;
    return s;
}

// Cuts a shared vector back to the length it had when the guard was made,
// also when a listener or compare function throws.
class CutBack {
public:
    explicit CutBack(std::vector<Child>& list) : mList(list), mLength(list.size()) {}
    CutBack(const CutBack&) = delete;
    CutBack& operator=(const CutBack&) = delete;
    ~CutBack() {
        if (mList.size() > mLength)
            mList.erase(mList.begin() + static_cast<std::ptrdiff_t>(mLength), mList.end());
    }
    std::size_t length() const { return mLength; }

private:
    std::vector<Child>& mList;
    std::size_t mLength;
};

const char* const INVALID_INDEX = "Invalid child index";
const char* const NOT_A_CHILD = "Not a child of this container";

}  // namespace

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::~DisplayObjectContainer() {
    for (const auto& child : mChildren) {
        if (child->mParent == this) child->mParent = nullptr;
    }
}

// Adding and removing -----------------------------------------------------------

DisplayObjectContainer::Child DisplayObjectContainer::addChild(const Child& child) {
    return addChildAt(child, numChildren());
}

DisplayObjectContainer::Child DisplayObjectContainer::addChildAt(const Child& child, int index) {
    if (!child) throw native::TypeError::nullReference();
    const Child keep = child;  // the caller's reference may go while listeners run
    const auto self = weak_from_this().lock();
    if (index < 0 || index > numChildren()) throw native::RangeError(INVALID_INDEX);
    if (keep->mParent == this) {
        setChildIndex(keep, index);
        return keep;
    }
    // A cycle is refused before the child leaves its former parent.
    keep->checkParent(this);
    keep->removeFromParent(false);
    // The former parent's listeners may have placed the child again.
    while (DisplayObjectContainer* placed = keep->mParent) {
        if (placed == this) {
            setChildIndex(keep, index);
            return keep;
        }
        keep->removeFromParent(false);
    }
    keep->setParent(this);
    // Against the list as it is now: those listeners may have changed it too.
    if (index >= numChildren()) {
        mChildren.push_back(keep);
    } else {
        spliceChildren(index, 0, keep);
    }
    keep->dispatchEventWith(events::Event::ADDED, true);
    // A child that "added" listeners took away again does not hear of this stage.
    if (keep->mParent == this && stage()) {
        if (auto* container = dynamic_cast<DisplayObjectContainer*>(keep.get())) {
            container->broadcastEventWith(events::Event::ADDED_TO_STAGE);
        } else {
            keep->dispatchEventWith(events::Event::ADDED_TO_STAGE);
        }
    }
    return keep;
}

DisplayObjectContainer::Child DisplayObjectContainer::removeChild(const Child& child,
                                                                  bool dispose) {
    const int index = getChildIndex(child);
    if (index != -1) removeChildAt(index, dispose);
    return child;
}

DisplayObjectContainer::Child DisplayObjectContainer::removeChildAt(int index, bool dispose) {
    if (index < 0 || index >= numChildren()) throw native::RangeError(INVALID_INDEX);
    const auto self = weak_from_this().lock();
    const Child child = mChildren[static_cast<std::size_t>(index)];
    child->dispatchEventWith(events::Event::REMOVED, true);
    // A child that "removed" listeners already took away (or moved) is not
    // told that it left this stage, and its new place is left as it is.
    if (child->mParent == this) {
        if (stage()) {
            if (auto* container = dynamic_cast<DisplayObjectContainer*>(child.get())) {
                container->broadcastEventWith(events::Event::REMOVED_FROM_STAGE);
            } else {
                child->dispatchEventWith(events::Event::REMOVED_FROM_STAGE);
            }
        }
        if (child->mParent == this) child->setParent(nullptr);
        auto it = std::find(mChildren.begin(), mChildren.end(), child);
        if (it != mChildren.end()) spliceChildren(static_cast<int>(it - mChildren.begin()), 1);
    }
    if (dispose) child->dispose();
    return child;
}

void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex, bool dispose) {
    if (endIndex < 0 || endIndex >= numChildren()) endIndex = numChildren() - 1;
    const std::int64_t count = std::int64_t{endIndex} - beginIndex + 1;
    for (std::int64_t i = 0; i < count; ++i)
        removeChildAt(beginIndex, dispose);
}

// Looking up and reordering -----------------------------------------------------

DisplayObjectContainer::Child DisplayObjectContainer::getChildAt(int index) const {
    const int n = numChildren();
    if (index < 0) index += n;
    if (index < 0 || index >= n) throw native::RangeError(INVALID_INDEX);
    return mChildren[static_cast<std::size_t>(index)];
}

DisplayObjectContainer::Child DisplayObjectContainer::getChildByName(
    const native::NullableString& name) const {
    for (const auto& child : mChildren) {
        if (child->name() == name) return child;
    }
    return nullptr;
}

int DisplayObjectContainer::getChildIndex(const Child& child) const {
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    return it == mChildren.end() ? -1 : static_cast<int>(it - mChildren.begin());
}

void DisplayObjectContainer::setChildIndex(const Child& child, int index) {
    const int oldIndex = getChildIndex(child);
    // A non-child is refused whatever the index, -1 included.
    if (oldIndex == -1) throw native::ArgumentError(NOT_A_CHILD);
    if (oldIndex == index) return;
    const Child keep = child;
    spliceChildren(oldIndex, 1);
    spliceChildren(index, 0, keep);
}

void DisplayObjectContainer::swapChildren(const Child& child1, const Child& child2) {
    const int index1 = getChildIndex(child1);
    const int index2 = getChildIndex(child2);
    if (index1 == -1 || index2 == -1) throw native::ArgumentError(NOT_A_CHILD);
    swapChildrenAt(index1, index2);
}

void DisplayObjectContainer::swapChildrenAt(int index1, int index2) {
    // getChildAt refuses an index outside −n … n − 1; negative ones are then
    // turned into the positions they name before anything is stored.
    getChildAt(index1);
    getChildAt(index2);
    const int n = numChildren();
    if (index1 < 0) index1 += n;
    if (index2 < 0) index2 += n;
    std::swap(mChildren[static_cast<std::size_t>(index1)],
              mChildren[static_cast<std::size_t>(index2)]);
}

void DisplayObjectContainer::spliceChildren(int startIndex, std::uint32_t deleteCount,
                                            const Child& insertee) {
    const std::int64_t length = static_cast<std::int64_t>(mChildren.size());
    std::int64_t start = startIndex;
    if (start < 0) start += length;
    start = std::clamp<std::int64_t>(start, 0, length);
    const std::int64_t count = std::min<std::int64_t>(deleteCount, length - start);
    const auto first = mChildren.begin() + static_cast<std::ptrdiff_t>(start);
    mChildren.erase(first, first + static_cast<std::ptrdiff_t>(count));
    if (insertee)
        mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(start), insertee);
}

void DisplayObjectContainer::sortChildren(const native::Function& compareFunction) {
    // The children are sorted as a copy in the shared buffer, so that a
    // compare function that throws, or changes this list, cannot leave it with
    // a child missing or twice; the order is stored only while the list still
    // holds the same children.
    auto& buffer = scratch().sortBuffer;
    const CutBack guard(buffer);
    const std::size_t n = mChildren.size();
    const std::size_t start = guard.length();
    buffer.insert(buffer.end(), mChildren.begin(), mChildren.end());
    buffer.resize(start + 2 * n);
    mergeSort(buffer, compareFunction, start, n, start + n);
    if (mChildren.size() != n) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (buffer[start + i]->mParent != this) return;
    }
    std::move(buffer.begin() + static_cast<std::ptrdiff_t>(start),
              buffer.begin() + static_cast<std::ptrdiff_t>(start + n), mChildren.begin());
}

void DisplayObjectContainer::mergeSort(std::vector<Child>& v, const native::Function& compareFunc,
                                       std::size_t start, std::size_t length, std::size_t buffer) {
    if (length < 2) return;
    const std::size_t half = length / 2;
    const std::size_t end = start + length;
    const std::size_t leftEnd = start + half;
    mergeSort(v, compareFunc, start, half, buffer);
    mergeSort(v, compareFunc, leftEnd, length - half, buffer);
    // Entries are read by index after each call: a nested sort in the compare
    // function may move the vector's storage.
    std::size_t left = start;
    std::size_t right = leftEnd;
    for (std::size_t i = 0; i < length; ++i) {
        const bool takeLeft =
            left < leftEnd && (right == end || compareFunc(v[left], v[right]).toNumber() <= 0);
        v[buffer + i] = v[takeLeft ? left++ : right++];
    }
    for (std::size_t i = 0; i < length; ++i)
        v[start + i] = std::move(v[buffer + i]);
}

bool DisplayObjectContainer::contains(const DisplayObject* child) const {
    for (const DisplayObject* current = child; current; current = current->mParent) {
        if (current == this) return true;
    }
    return false;
}

// Broadcasts --------------------------------------------------------------------

void DisplayObjectContainer::getChildEventListeners(const Child& object, std::string_view eventType,
                                                    std::vector<Child>& listeners) {
    if (object->hasEventListener(eventType)) listeners.push_back(object);
    auto* container = dynamic_cast<DisplayObjectContainer*>(object.get());
    if (!container) return;
    const std::size_t n = container->mChildren.size();
    for (std::size_t i = 0; i < n && i < container->mChildren.size(); ++i) {
        getChildEventListeners(container->mChildren[i], eventType, listeners);
    }
}

void DisplayObjectContainer::broadcastEvent(const std::shared_ptr<events::Event>& event) {
    if (!event) throw native::TypeError::nullReference();
    if (event->bubbles()) throw native::ArgumentError("Broadcast of bubbling events is prohibited");
    // The receivers are held strongly until the broadcast ends, so a listener
    // that removes or drops a later receiver cannot leave it dangling.
    auto& listeners = scratch().broadcastListeners;
    const CutBack guard(listeners);
    getChildEventListeners(sharedSelf(), event->type(), listeners);
    const std::size_t to = listeners.size();
    for (std::size_t i = guard.length(); i < to; ++i)
        listeners[i]->dispatchEvent(event);
}

void DisplayObjectContainer::broadcastEventWith(std::string_view type, const native::Value& data) {
    auto event = events::Event::fromPool(type, false, data);
    broadcastEvent(event);
    events::Event::toPool(event);
}

// Bounds, hit tests, disposal ---------------------------------------------------

std::shared_ptr<DisplayObject::Rectangle> DisplayObjectContainer::getBounds(
    DisplayObject* targetSpace, const std::shared_ptr<Rectangle>& resultRect) {
    auto result = resultRect ? resultRect : std::make_shared<Rectangle>();
    const std::size_t n = mChildren.size();
    if (n == 0) {
        auto& s = scratch();
        getTransformationMatrix(targetSpace, s.helperMatrix);
        MatrixUtil::transformCoords(*s.helperMatrix, 0, 0, *s.helperPoint);
        result->setTo(s.helperPoint->x, s.helperPoint->y, 0, 0);
        return result;
    }
    if (n == 1) return mChildren[0]->getBounds(targetSpace, result);
    double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
    for (std::size_t i = 0; i < n && i < mChildren.size(); ++i) {
        mChildren[i]->getBounds(targetSpace, result);
        minX = std::min(minX, result->x);
        maxX = std::max(maxX, result->right());
        minY = std::min(minY, result->y);
        maxY = std::max(maxY, result->bottom());
    }
    result->setTo(minX, minY, maxX - minX, maxY - minY);
    return result;
}

DisplayObject* DisplayObjectContainer::hitTest(const Point& localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    // The point may be the scratch point of an enclosing container, which a
    // container mask's hit test overwrites: it is read first, and the mask
    // test works on a copy.
    const double x = localPoint.x;
    const double y = localPoint.y;
    if (!hitTestMask(Point(x, y))) return nullptr;
    auto& s = scratch();
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        DisplayObject* child = mChildren[i].get();
        if (child->isMask()) continue;
        s.helperMatrix->copyFrom(child->transformationMatrix());
        s.helperMatrix->invert();
        MatrixUtil::transformCoords(*s.helperMatrix, x, y, *s.helperPoint);
        if (DisplayObject* target = child->hitTest(*s.helperPoint, forTouch)) {
            return forTouch && mTouchGroup ? this : target;
        }
    }
    return nullptr;
}

void DisplayObjectContainer::dispose() {
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        const Child child = mChildren[i];
        child->dispose();
    }
    DisplayObject::dispose();
}

void DisplayObjectContainer::render(core::RenderSupport& support, double parentAlpha) {
    const std::size_t count = mChildren.size();
    if (count == 0) return;
    const double alpha = parentAlpha * this->alpha();
    // Names of the usual length are kept without allocating.
    const std::string blendMode = support.blendMode();
    for (std::size_t i = 0; i < count && i < mChildren.size(); ++i) {
        // Held while it draws: a listener may take it out of the tree.
        const Child child = mChildren[i];
        if (!child->hasVisibleArea()) continue;
        const auto filter = child->filter();
        const auto mask = child->mask();
        support.pushMatrix();
        support.transformMatrix(*child);
        support.setBlendMode(child->blendMode());
        if (mask) support.pushMask(*mask);
        if (filter) {
            filter->render(*child, support, alpha);
        } else {
            child->render(support, alpha);
        }
        if (mask) support.popMask();
        support.setBlendMode(blendMode);
        support.popMatrix();
    }
}

}  // namespace velmora::display
