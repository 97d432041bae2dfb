#include "velmora/events/TouchMarker.h"

namespace velmora::events {

namespace {

std::shared_ptr<display::DisplayObject> newMarker() {
    auto marker = std::make_shared<display::Sprite>();
    marker->setTouchable(false);
    return marker;
}

}  // namespace

TouchMarker::TouchMarker() : mRealMarker(newMarker()), mMockMarker(newMarker()) {}

std::shared_ptr<TouchMarker> TouchMarker::create() {
    std::shared_ptr<TouchMarker> marker(new TouchMarker());
    marker->addChild(marker->mRealMarker);
    marker->addChild(marker->mMockMarker);
    return marker;
}

void TouchMarker::moveMarker(double x, double y, bool withCenter) {
    if (withCenter) {
        mCenter.x += x - mRealMarker->x();
        mCenter.y += y - mRealMarker->y();
    }
    mRealMarker->setX(x);
    mRealMarker->setY(y);
    mMockMarker->setX(2 * mCenter.x - x);
    mMockMarker->setY(2 * mCenter.y - y);
}

void TouchMarker::moveCenter(double x, double y) {
    mCenter.setTo(x, y);
    moveMarker(realX(), realY());
}

double TouchMarker::realX() const {
    return mRealMarker->x();
}

double TouchMarker::realY() const {
    return mRealMarker->y();
}

double TouchMarker::mockX() const {
    return mMockMarker->x();
}

double TouchMarker::mockY() const {
    return mMockMarker->y();
}

}  // namespace velmora::events
