#include "velmora/display/DisplayObjectContainer.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <iterator>
#include <typeinfo>
#include <vector>

#include "velmora/core/BlendModeScope.h"
#include "velmora/core/MaskScope.h"
#include "velmora/core/MatrixScope.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Sprite3D.h"
#include "velmora/events/Event.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/PerThread.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/system/NestingGuard.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/utils/AllSteps.h"
#include "velmora/utils/MatrixUtil.h"

namespace velmora::display {

namespace {

using Child = DisplayObjectContainer::Child;
using native::system::NestingGuard;
using native::utils::ScopeGuard;
using utils::MatrixUtil;

// The broadcast list and the sort buffer, shared by all containers on one
// thread (each thread has its own). They hold
// strong references and are used by ranges, so that nested broadcasts and
// sorts stack on them; each user cuts the list back to where its range began,
// also when a listener or a compare function throws.
struct Scratch {
    std::vector<Child> broadcastListeners;
    std::vector<Child> sortBuffer;
};

Scratch& scratch() {
    return native::PerThread<Scratch>::get();
}

// Cuts a shared list back to the length it has now when the scope ends. The
// entries go last to first: a list in tree order names a parent before its
// children, and the children go first while it still stands (a child may
// reach it in its destructor). Each leaves the list before it is let go, as
// its destructor may use the list itself.
auto cutBack(std::vector<Child>& list) {
    return ScopeGuard([&list, length = list.size()] {
        while (list.size() > length) {
            const Child last = std::move(list.back());
            list.pop_back();
        }
    });
}

const char* const INVALID_INDEX = "Invalid child index";
const char* const NOT_A_CHILD = "Not a child of this container";

}  // namespace

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::~DisplayObjectContainer() {
    // The subclass's destructor has run with the children still held. They
    // go now, first to last, each wholly (its own destructor first, then its
    // children) while this container is still alive, so a child may reach it
    // through a raw pointer in its destructor. That nests one destructor per
    // level of containers with children; NestingGuard carries the deep ones
    // on stack segments, so a deep tree keeps that order without overflowing
    // the thread's stack. Moved out, so that a child's destructor finds this
    // container empty, and not joined: nothing is allocated here, as a
    // release may run when memory is short.
    std::vector<Child> releasing = std::move(mChildren);
    std::vector<Child> held = std::move(mHeldWhileRendering);
    if (releasing.empty() && held.empty()) return;
    for (const Child& child : releasing) {
        if (child->mParent == this) child->mParent = nullptr;
    }
    for (const Child& child : held) {
        if (child->mParent == this) child->mParent = nullptr;
    }
    releaseNested(releasing.data(), releasing.size(), held.data(), held.size());
}

// Adding and removing -----------------------------------------------------------

DisplayObjectContainer::Child DisplayObjectContainer::addChild(DisplayObjectRef child) {
    return addChildAt(child, numChildren());
}

void DisplayObjectContainer::checkNewChild(DisplayObject& child) {
    child.checkParent(this);
    refuseMaskCycleFrom(&child);
    // Below a 3D sprite (or leaving one) the child's subtree is marked (or
    // unmarked) by a walk that raises where no stack segment can be had; it
    // is refused here, before anything changes, rather than half done.
    if (is3D() || child.is3D()) Sprite3D::recursivelySetIs3D(child, true, false);
}

DisplayObjectContainer::Child DisplayObjectContainer::addChildAt(DisplayObjectRef child,
                                                                 int index) {
    if (!child) throw native::TypeError::nullReference();
    if (index < 0 || index > numChildren()) throw native::RangeError(INVALID_INDEX);
    // Both are held while listeners run (the caller's reference may go), and
    // by the notifications' bubble chains.
    const auto self = sharedSelf();
    const Child keep = child->sharedSelf();
    if (keep->mParent == this) {
        setChildIndex(keep, index);
        return keep;
    }
    // A cycle is refused before the child leaves its former parent.
    checkNewChild(*keep);
    const bool hadParent = keep->mParent != nullptr;
    keep->removeFromParent(false);
    // The former parent's listeners may have placed the child again.
    while (DisplayObjectContainer* placed = keep->mParent) {
        if (placed == this) {
            setChildIndex(keep, index);
            return keep;
        }
        keep->removeFromParent(false);
    }
    // ... or changed the tree or the masks: checked again before the link
    // (without a former parent, nothing ran).
    if (hadParent) checkNewChild(*keep);
    keep->setParent(this);
    // Against the list as it is now: those listeners may have changed it too.
    if (index >= numChildren()) {
        mChildren.push_back(keep);
    } else {
        spliceChildren(index, 0, keep);
    }
    // Enter-frame registration moves with the link, before any listener runs.
    if (Stage* onStage = stage()) keep->syncEnterFrameRegistrations(onStage);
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

DisplayObjectContainer::Child DisplayObjectContainer::removeChild(DisplayObjectRef child,
                                                                  bool dispose) {
    const int index = getChildIndex(child);
    if (index == -1) {
        return child ? std::static_pointer_cast<DisplayObject>(child->weak_from_this().lock())
                     : nullptr;
    }
    const Child removed = mChildren[static_cast<std::size_t>(index)];
    removeChildAt(index, dispose);
    return removed;
}

DisplayObjectContainer::Child DisplayObjectContainer::removeChildAt(int index, bool dispose) {
    if (index < 0 || index >= numChildren()) throw native::RangeError(INVALID_INDEX);
    const auto self = weak_from_this().lock();
    const Child child = mChildren[static_cast<std::size_t>(index)];
    // As in checkNewChild: an unmark that the walk would refuse is refused first.
    if (child->is3D()) Sprite3D::recursivelySetIs3D(*child, false, false);
    child->dispatchEventWith(events::Event::REMOVED, true);
    // A child that "removed" listeners already took away (or moved) is not
    // told that it left this stage, and its new place is left as it is.
    if (child->mParent == this) {
        // "removedFromStage" goes to the listening objects of the child's
        // subtree, as a broadcast from the child would send it; the receivers
        // stay listed until the child has left.
        auto& receivers = scratch().broadcastListeners;
        const auto guard = cutBack(receivers);
        const std::size_t from = receivers.size();
        const bool onStage = stage() != nullptr;
        if (onStage) {
            if (auto* container = dynamic_cast<DisplayObjectContainer*>(child.get())) {
                container->getChildEventListeners(child, events::Event::REMOVED_FROM_STAGE,
                                                  receivers);
            } else if (child->hasEventListener(events::Event::REMOVED_FROM_STAGE)) {
                receivers.push_back(child);
            }
        }
        const std::size_t to = receivers.size();
        if (to > from) {
            auto event = events::Event::fromPool(events::Event::REMOVED_FROM_STAGE, false);
            // Back to the pool also when a listener raises.
            const auto giveBack = ScopeGuard([&event] { events::Event::toPool(event); });
            for (std::size_t i = from; i < to; ++i)
                receivers[i]->dispatchEvent(event);
        }
        // A throw above leaves the child and its enter-frame registrations
        // where they are: they leave the list with the link, here. A child
        // that listeners moved meanwhile was registered by that move.
        const bool unlink = child->mParent == this;
        if (unlink) child->setParent(nullptr);
        auto it = std::find(mChildren.begin(), mChildren.end(), child);
        if (it != mChildren.end()) spliceChildren(static_cast<int>(it - mChildren.begin()), 1);
        if (onStage && unlink) child->syncEnterFrameRegistrations(child->stage());
    }
    if (dispose) child->dispose();
    return child;
}

void DisplayObjectContainer::removeChildren(int beginIndex, int endIndex, bool dispose) {
    // Listeners and dispose overrides may drop the last other reference to
    // this container between the removals.
    const auto self = weak_from_this().lock();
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

int DisplayObjectContainer::getChildIndex(DisplayObjectRef child) const {
    auto it = std::find_if(mChildren.begin(), mChildren.end(),
                           [&child](const Child& c) { return c.get() == child.get(); });
    return it == mChildren.end() ? -1 : static_cast<int>(it - mChildren.begin());
}

void DisplayObjectContainer::setChildIndex(DisplayObjectRef child, int index) {
    const int oldIndex = getChildIndex(child);
    // A non-child is refused whatever the index, -1 included.
    if (oldIndex == -1) throw native::ArgumentError(NOT_A_CHILD);
    if (oldIndex == index) return;
    const Child keep = mChildren[static_cast<std::size_t>(oldIndex)];
    spliceChildren(oldIndex, 1);
    spliceChildren(index, 0, keep);
}

void DisplayObjectContainer::swapChildren(DisplayObjectRef child1, DisplayObjectRef child2) {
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
    // A render of this container may be drawing them: they live until it ends.
    if (mRenderDepth > 0) {
        mHeldWhileRendering.insert(mHeldWhileRendering.end(), first,
                                   first + static_cast<std::ptrdiff_t>(count));
    }
    mChildren.erase(first, first + static_cast<std::ptrdiff_t>(count));
    if (insertee)
        mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(start), insertee);
}

void DisplayObjectContainer::sortChildren(const native::Function& compareFunction) {
    // The children are sorted as a copy in the shared buffer, so that a
    // compare function that throws, or changes this list, cannot leave it with
    // a child missing or twice; the order is stored only while the list still
    // holds the same children. The container is held: the compare function
    // may drop the last other reference to it.
    const auto self = weak_from_this().lock();
    auto& buffer = scratch().sortBuffer;
    const auto guard = cutBack(buffer);
    const std::size_t n = mChildren.size();
    const std::size_t start = buffer.size();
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

bool DisplayObjectContainer::contains(DisplayObjectRef child) const {
    for (const DisplayObject* current = child.get(); current; current = current->mParent) {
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
        // Held while its subtree is listed: an override may change the list.
        const Child child = container->mChildren[i];
        NestingGuard::nestOrRaise([&] { getChildEventListeners(child, eventType, listeners); },
                                  "broadcast through a display tree");
    }
}

void DisplayObjectContainer::broadcastEvent(const std::shared_ptr<events::Event>& event) {
    if (!event) throw native::TypeError::nullReference();
    if (event->bubbles()) throw native::ArgumentError("Broadcast of bubbling events is prohibited");
    // The receivers are held strongly until the broadcast ends, so a listener
    // that removes or drops a later receiver cannot leave it dangling.
    auto& listeners = scratch().broadcastListeners;
    const auto guard = cutBack(listeners);
    const std::size_t from = listeners.size();
    getChildEventListeners(sharedSelf(), event->type(), listeners);
    const std::size_t to = listeners.size();
    for (std::size_t i = from; i < to; ++i)
        listeners[i]->dispatchEvent(event);
}

void DisplayObjectContainer::broadcastEventWith(std::string_view type, const native::Value& data) {
    auto event = events::Event::fromPool(type, false, data);
    // Back to the pool also when a listener raises.
    const auto giveBack = ScopeGuard([&event] { events::Event::toPool(event); });
    broadcastEvent(event);
}

// Bounds, hit tests, disposal ---------------------------------------------------

namespace {

// A walk goes one level down through NestingGuard, which carries a deep tree
// on stack segments.
DisplayObject::Rect2D measured(DisplayObject& child, DisplayObjectRef targetSpace) {
    DisplayObject::Rect2D bounds;
    NestingGuard::nestOrRaise([&] { bounds = child.boundsIn(targetSpace); },
                              "measure a display tree");
    return bounds;
}

}  // namespace

DisplayObjectContainer::Rect2D DisplayObjectContainer::boundsIn(DisplayObjectRef targetSpace) {
    const std::size_t n = mChildren.size();
    if (n == 0) {
        const Point2D origin = MatrixUtil::transformCoords(transformationTo(targetSpace), 0, 0);
        return {origin.x, origin.y, 0, 0};
    }
    // A child measured may run user code (a text field redraws itself, and
    // its listeners run) that takes it, or the target space, out of the list
    // that held it alone: both are held while it is measured.
    const auto keepTarget = targetSpace ? targetSpace->weak_from_this().lock() : nullptr;
    if (n == 1) {
        const Child child = mChildren[0];
        return measured(*child, targetSpace);
    }
    double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
    for (std::size_t i = 0; i < n && i < mChildren.size(); ++i) {
        const Child held = mChildren[i];
        const Rect2D child = measured(*held, targetSpace);
        minX = std::min(minX, child.x);
        maxX = std::max(maxX, child.right());
        minY = std::min(minY, child.y);
        maxY = std::max(maxY, child.bottom());
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

DisplayObject* DisplayObjectContainer::hitTestAt(Point2D localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    if (!hitTestMaskAt(localPoint)) return nullptr;
    for (std::size_t i = mChildren.size(); i-- > 0;) {
        if (i >= mChildren.size()) continue;
        // Held: its hit test may measure it, which may run user code that
        // takes it out of the list.
        const Child child = mChildren[i];
        if (child->isMask()) continue;
        Matrix2D toChild = child->matrix();
        toChild.invert();
        DisplayObject* target = nullptr;
        NestingGuard::nestOrRaise(
            [&] {
                target =
                    child->hitTestAt(MatrixUtil::transformPoint(toChild, localPoint), forTouch);
            },
            "hit-test a display tree");
        if (target) {
            // One that left meanwhile is no longer here to be hit (nor held).
            if (child->mParent != this) continue;
            return forTouch && mTouchGroup ? this : target;
        }
    }
    return nullptr;
}

namespace {

// The container whose dispose is known to be DisplayObjectContainer's, for a
// Sprite after disposing its compiled batches, or null. Only the exact classes
// qualify: a subclass's override may act around its children's disposal.
DisplayObjectContainer* plainlyDisposed(DisplayObject& object) {
    const std::type_info& type = typeid(object);
    if (type == typeid(Sprite) || type == typeid(Sprite3D))
        return static_cast<DisplayObjectContainer*>(&object);
    return nullptr;
}

}  // namespace

void DisplayObjectContainer::dispose() {
    // A child's dispose override may drop the last other reference to this
    // container, or raise: the other children and the container itself are
    // disposed all the same, and the first error passes on afterwards.
    // Children of the plain classes are disposed by this walk with a frame
    // each, as their own dispose would do it, so a deep tree takes no stack;
    // any other child's dispose is called. Each frame holds its container.
    struct Frame {
        std::shared_ptr<const void> held;
        DisplayObjectContainer* container;
        std::size_t next;
        utils::AllSteps steps;
    };
    std::vector<Frame> frames;
    frames.push_back({weak_from_this().lock(), this, mChildren.size(), {}});
    while (true) {
        Frame& frame = frames.back();
        std::vector<Child>& children = frame.container->mChildren;
        if (frame.next > 0) {
            const std::size_t i = --frame.next;
            if (i >= children.size()) continue;
            const Child child = children[i];
            DisplayObjectContainer* plain = plainlyDisposed(*child);
            if (!plain) {
                frame.steps.run([&child] {
                    NestingGuard::nestOrRaise([&child] { child->dispose(); },
                                              "dispose a display tree");
                });
                continue;
            }
            bool ready = false;
            frame.steps.run([&child, &ready] {
                if (auto* sprite = dynamic_cast<Sprite*>(child.get()))
                    sprite->disposeFlattenedContents();
                ready = true;
            });
            if (ready) frames.push_back({child, plain, plain->mChildren.size(), {}});
            continue;
        }
        frame.steps.run([&frame] { frame.container->DisplayObject::dispose(); });
        utils::AllSteps steps = std::move(frame.steps);
        frames.pop_back();
        if (frames.empty()) return steps.finish();
        frames.back().steps.run([&steps] { steps.finish(); });
    }
}

namespace {

constexpr std::size_t PREFETCH_DISTANCE = 2;

const char* const DRAW = "draw a display tree";

}  // namespace

void DisplayObjectContainer::render(core::RenderSupport& support, double parentAlpha) {
    const std::size_t count = mChildren.size();
    if (count == 0) return;
    const double alpha = parentAlpha * this->alpha();
    // Put back after each child, and when one raises.
    core::BlendModeScope blendMode(support);
    // While it renders, children taken out of the list stay alive (see
    // spliceChildren), so each child is drawn through a plain pointer.
    ++mRenderDepth;
    const native::utils::ScopeGuard endRender([this] {
        if (--mRenderDepth == 0 && !mHeldWhileRendering.empty()) {
            const std::vector<Child> released = std::move(mHeldWhileRendering);
            mHeldWhileRendering.clear();
        }
    });
    for (std::size_t i = 0; i < count && i < mChildren.size(); ++i) {
        DisplayObject* child = mChildren[i].get();
        // The children lie apart in memory: the fields of one further on are
        // fetched while this one draws.
        if (i + 2 * PREFETCH_DISTANCE < mChildren.size()) {
            mChildren[i + 2 * PREFETCH_DISTANCE]->prefetchFields();
        }
        // The one further on whose fields were fetched before: what it reads beside them.
        if (i + PREFETCH_DISTANCE < mChildren.size()) {
            mChildren[i + PREFETCH_DISTANCE]->prefetchRenderData();
        }
        if (!child->hasVisibleArea()) continue;
        // The usual child has neither; it is drawn without holding anything.
        const bool plain = !child->filter() && !child->mask();
        // Popped after the child, also when its drawing raises.
        core::MatrixScope matrix(support);
        support.transformMatrix(*child);
        support.setBlendMode(child->blendMode(), child->blendModeId());
        if (plain) {
            NestingGuard::nestOrRaise([&] { child->render(support, alpha); }, DRAW);
            blendMode.restore();
            continue;
        }
        // Held while they draw: a listener may replace them.
        const std::shared_ptr<filters::FragmentFilter> filter = child->filter();
        const Child mask = child->mask();
        core::MaskScope masked(support, mask.get());
        NestingGuard::nestOrRaise(
            [&] {
                if (filter) {
                    filter->render(*child, support, alpha);
                } else {
                    child->render(support, alpha);
                }
            },
            DRAW);
        masked.pop();
        blendMode.restore();
    }
}

}  // namespace velmora::display
