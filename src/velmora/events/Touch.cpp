/*
 * Tracks one touch: its current and previous global position, its phase, and its target with the
 * target's ancestors. The coordinate setters move the old value into the previous one, and
 * getMovement takes the difference of the two. setTarget records the path from the target to the
 * root, which isTouching searches and dispatchEvent hands to the event, so a change in the display
 * tree shows only after the chain is rebuilt.
 */
#include "velmora/events/Touch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/events/TouchPhase.h"
#include "velmora/native/TypeError.h"
#include "velmora/utils/formatString.h"

namespace velmora::events {

namespace {

constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();

display::DisplayObject& checkedSpace(display::DisplayObject* space) {
    if (!space) throw native::TypeError::nullReference();
    return *space;
}

}  // namespace

Touch::Touch(int id)
    : mID(id),
      mGlobalX(QUIET_NAN),
      mGlobalY(QUIET_NAN),
      mPreviousGlobalX(QUIET_NAN),
      mPreviousGlobalY(QUIET_NAN),
      mPhase(TouchPhase::HOVER),
      mTimestamp(QUIET_NAN) {}

std::string Touch::toString() const {
    return *utils::formatString("Touch {0}: globalX={1}, globalY={2}, phase={3}", mID, mGlobalX,
                                mGlobalY, mPhase);
}

// NaN marks a coordinate not yet set, so the first value also becomes the previous one and yields
// no movement. Setting 10 and then 15 leaves 10 as previous; setting 15 once more makes both 15.
void Touch::setGlobalX(double value) {
    const double old = mGlobalX;
    mGlobalX = value;
    mPreviousGlobalX = std::isnan(old) ? value : old;
}

void Touch::setGlobalY(double value) {
    const double old = mGlobalY;
    mGlobalY = value;
    mPreviousGlobalY = std::isnan(old) ? value : old;
}

void Touch::setTarget(const std::shared_ptr<display::DisplayObject>& value) {
    // Setting the same target again keeps the recorded chain, even if its parents have changed
    // since.
    if (value == mTarget) return;
    mTarget = value;
    updateBubbleChain();
}

void Touch::updateBubbleChain() {
    // Rebuilt in place, so a touch that keeps changing targets stops allocating.
    mBubbleChain.clear();
    if (!mTarget) return;
    mBubbleChain.push_back(mTarget);
    // The target comes first and the root last, the order in which the event is to bubble.
    for (display::DisplayObject* p = mTarget->parent(); p; p = p->parent()) {
        mBubbleChain.push_back(p->sharedSelf());
    }
}

std::shared_ptr<Touch::Point> Touch::getLocation(display::DisplayObject* space,
                                                 const std::shared_ptr<Point>& resultPoint) const {
    return checkedSpace(space).globalToLocal(Point(mGlobalX, mGlobalY), resultPoint);
}

std::shared_ptr<Touch::Point> Touch::getPreviousLocation(
    display::DisplayObject* space, const std::shared_ptr<Point>& resultPoint) const {
    return checkedSpace(space).globalToLocal(Point(mPreviousGlobalX, mPreviousGlobalY),
                                             resultPoint);
}

std::shared_ptr<Touch::Point> Touch::getMovement(display::DisplayObject* space,
                                                 const std::shared_ptr<Point>& resultPoint) const {
    auto result = resultPoint ? resultPoint : std::make_shared<Point>();
    getLocation(space, result);
    // The current position is copied out because the second conversion overwrites the same point:
    // (15, 8) now and (10, 10) before give (5, -2).
    const double x = result->x;
    const double y = result->y;
    getPreviousLocation(space, result);
    result->setTo(x - result->x, y - result->y);
    return result;
}

// True for the target itself and for each ancestor recorded in the chain; null gives false.
bool Touch::isTouching(const display::DisplayObject* target) const {
    if (!target) return false;
    const EventDispatcher* wanted = target;
    return std::any_of(mBubbleChain.begin(), mBubbleChain.end(),
                       [wanted](const auto& element) { return element.get() == wanted; });
}

std::shared_ptr<Touch> Touch::clone() const {
    auto copy = std::make_shared<Touch>(mID);
    copy->mGlobalX = mGlobalX;
    copy->mGlobalY = mGlobalY;
    copy->mPreviousGlobalX = mPreviousGlobalX;
    copy->mPreviousGlobalY = mPreviousGlobalY;
    copy->mPhase = mPhase;
    copy->mTapCount = mTapCount;
    copy->mTimestamp = mTimestamp;
    copy->mPressure = mPressure;
    copy->mWidth = mWidth;
    copy->mHeight = mHeight;
    copy->mCancelled = mCancelled;
    // Going through setTarget gives the copy a chain of its own, built from the parents as they
    // are now.
    copy->setTarget(mTarget);
    return copy;
}

void Touch::dispatchEvent(const std::shared_ptr<TouchEvent>& event) {
    if (!event) throw native::TypeError::nullReference();
    // A touch without a target drops the event silently, whereas a null event raises an error
    // either way.
    if (mTarget) event->dispatch(mBubbleChain);
}

}  // namespace velmora::events
