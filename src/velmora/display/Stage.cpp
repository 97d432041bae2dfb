/*
 * Serves as the root of a display tree: it delivers the frame event, ends hit tests, places the
 * camera and draws the tree into a bitmap. advanceTime refills one shared event and broadcasts it,
 * and getChildEventListeners answers that broadcast from the registered list instead of a walk
 * through the tree. The camera is computed on each request from stage size, field of view and
 * projection offset, so changes to these need no invalidation; drawToBitmapData passes it to the
 * projection.
 */
#include "velmora/display/Stage.h"

#include <algorithm>
#include <cmath>

#include "velmora/core/FrameMark.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/utils/ScopeGuard.h"
#include "velmora/utils/MatrixUtil.h"

namespace velmora::display {

namespace {

[[noreturn]] void refuse(const char* message) {
    throw native::IllegalOperationError(message, 0);
}

}  // namespace

// The offset, the camera vector and the event are created once and then rewritten in place, so
// pointers handed out earlier keep showing the current values.
Stage::Stage(int width, int height, std::uint32_t color)
    : mWidth(width),
      mHeight(height),
      mColor(color),
      mProjectionOffset(std::make_shared<Point>(0, 0)),
      mCameraPosition(std::make_shared<Vector3D>(0, 0, 0, 0)),
      mEnterFrameEvent(
          std::make_shared<events::EnterFrameEvent>(events::Event::ENTER_FRAME, 0.0, false)) {}

// Listeners may have other owners and outlive the stage; their link back to it would dangle.
Stage::~Stage() {
    for (DisplayObject* listener : mEnterFrameListeners)
        listener->mEnterFrameStage = nullptr;
}

void Stage::advanceTime(double passedTime) {
    // The same object serves every frame, so a listener that keeps the event later reads the time
    // of a newer frame.
    mEnterFrameEvent->reset(events::Event::ENTER_FRAME, false, passedTime);
    broadcastEvent(mEnterFrameEvent);
}

void Stage::getChildEventListeners(const Child& object, std::string_view eventType,
                                   std::vector<Child>& listeners) {
    // Copies the list as owning pointers: listeners may register, leave or drop objects during
    // delivery without disturbing it. One that registers meanwhile is not in this copy and waits
    // for the next frame.
    if (eventType == events::Event::ENTER_FRAME && object.get() == this) {
        for (DisplayObject* listener : mEnterFrameListeners) {
            listeners.push_back(listener->sharedSelf());
        }
        return;
    }
    DisplayObjectContainer::getChildEventListeners(object, eventType, listeners);
}

// There is no check for duplicates. A second entry would be served twice a frame and outlast one
// removal, leaving a pointer to an object that may be gone.
void Stage::addEnterFrameListener(DisplayObject* listener) {
    mEnterFrameListeners.push_back(listener);
}

void Stage::removeEnterFrameListener(DisplayObject* listener) {
    auto it = std::find(mEnterFrameListeners.begin(), mEnterFrameListeners.end(), listener);
    // Erasing shifts the rest down and so keeps the order of registration, which is the order of
    // delivery.
    if (it != mEnterFrameListeners.end()) mEnterFrameListeners.erase(it);
}

DisplayObject* Stage::hitTestAt(Point2D localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    // Comes before the children, so parts of them beyond the stage are not hit. On a stage 320
    // wide, x = 320 still counts and 320.5 does not.
    if (localPoint.x < 0 || localPoint.x > mWidth || localPoint.y < 0 || localPoint.y > mHeight) {
        return nullptr;
    }
    // Held: a child's hit test may let go of the stage's last owner.
    const auto keep = weak_from_this().lock();
    DisplayObject* target = DisplayObjectContainer::hitTestAt(localPoint, forTouch);
    return target ? target : this;
}

DisplayObject::Vector3D& Stage::getCameraPosition(DisplayObjectRef space, Vector3D& result) {
    Matrix3D toSpace;
    transformationTo(space, toSpace);
    // The stage plane is z = 0 and the camera sits on its negative side. An offset x of 10 on a
    // stage 320 wide puts it at x = 170.
    return utils::MatrixUtil::transformCoords3D(toSpace, mWidth / 2.0 + mProjectionOffset->x,
                                                mHeight / 2.0 + mProjectionOffset->y,
                                                -focalLength(), result);
}

std::shared_ptr<DisplayObject::Vector3D> Stage::getCameraPosition(
    DisplayObjectRef space, const std::shared_ptr<Vector3D>& result) {
    auto position = result ? result : std::make_shared<Vector3D>();
    getCameraPosition(space, *position);
    return position;
}

std::shared_ptr<DisplayObject::Vector3D> Stage::cameraPosition() {
    return getCameraPosition(nullptr, mCameraPosition);
}

// The distance at which the stage's width just fills the field of view: 320 / (2 · tan 0.5) is
// about 292.878 for the default angle of 1.
double Stage::focalLength() const {
    return mWidth / (2 * std::tan(mFieldOfView / 2));
}

// Only the angle is stored. A later change of stage width therefore changes the focal length:
// doubling the width doubles it.
void Stage::setFocalLength(double value) {
    mFieldOfView = 2 * std::atan(stageWidth() / (2 * value));
}

void Stage::setProjectionOffset(const std::shared_ptr<Point>& value) {
    if (!value) throw native::TypeError::nullReference();
    // Writes into the existing point, so holders of projectionOffset() see the new offset.
    mProjectionOffset->setTo(value->x, value->y);
}

// The stage's size is changed through setStageWidth and setStageHeight instead.
void Stage::setWidth(double) {
    refuse("Cannot set width of stage");
}

void Stage::setHeight(double) {
    refuse("Cannot set height of stage");
}

void Stage::setX(double) {
    refuse("Cannot set x-coordinate of stage");
}

void Stage::setY(double) {
    refuse("Cannot set y-coordinate of stage");
}

void Stage::setScaleX(double) {
    refuse("Cannot scale stage");
}

void Stage::setScaleY(double) {
    refuse("Cannot scale stage");
}

void Stage::setRotation(double) {
    refuse("Cannot rotate stage");
}

void Stage::setSkewX(double) {
    refuse("Cannot skew stage");
}

void Stage::setSkewY(double) {
    refuse("Cannot skew stage");
}

void Stage::setFilter(std::shared_ptr<filters::FragmentFilter>) {
    refuse("Cannot add filter to stage. Add it to 'root' instead!");
}

std::shared_ptr<native::display::BitmapData> Stage::drawToBitmapData(
    std::shared_ptr<native::display::BitmapData> destination, bool transparent) {
    // Held: a render override may dispose the instance, which then leaves current().
    const auto current = core::Velmora::current();
    if (!current || !current->context()) throw native::TypeError::nullReference();
    // Held as well: a drawing may let go of the stage's last owner.
    const auto keep = weak_from_this().lock();
    // A frame of the current instance meanwhile: the drawing reaches its
    // context through current(), which no other instance's code may keep.
    const core::FrameMark frame(*current);
    // A support of its own leaves the matrices and pending quads of any other one untouched.
    core::RenderSupport support;
    // Released also when drawing fails.
    auto release = native::utils::ScopeGuard([&support] { support.dispose(); });
    if (!destination) {
        // The back buffer's size is in points: 320 points at 2 pixels each need a bitmap 640
        // pixels wide.
        const std::int32_t scale = current->backBufferPixelsPerPoint();
        destination = std::make_shared<native::display::BitmapData>(
            current->backBufferWidth() * scale, current->backBufferHeight() * scale, transparent,
            0xFFFFFFFF);
    }
    support.setRenderTarget(nullptr);
    // Uses the stage's size, not the bitmap's, so the whole stage is mapped onto the back buffer.
    support.setProjectionMatrix(0, 0, mWidth, mHeight, mWidth, mHeight, cameraPosition());
    if (transparent) {
        support.clear(0, 0.0);
    } else {
        support.clear(mColor, 1.0);
    }
    render(support, 1.0);
    // Quads still pending would be missing from the copy below.
    support.finishQuadBatch();
    const auto context = current->context();
    // Copied before present, after which the back buffer's content can no longer be relied on.
    context->drawToBitmapData(destination);
    context->present();
    return destination;
}

}  // namespace velmora::display
