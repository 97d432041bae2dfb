#include "velmora/display/DisplayObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "native/ArgumentError.h"
#include "native/ClassState.h"
#include "native/IllegalOperationError.h"
#include "native/TypeError.h"
#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Stage.h"
#include "velmora/filters/FragmentFilter.h"
#include "velmora/utils/AbstractMethodError.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/MathUtil.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/VAlign.h"

namespace velmora::display {

namespace {

using native::geom::Matrix;
using native::geom::Matrix3D;
using native::geom::Point;
using native::geom::Rectangle;
using native::geom::Vector3D;
using utils::MathUtil;
using utils::MatrixUtil;

constexpr const char* TOUCH = "touch";

// Scratch objects shared by all display objects. None of them is re-entrant:
// each operation reads its inputs before it calls anything that may use them.
struct Scratch {
    std::vector<DisplayObject*> ancestors;
    std::shared_ptr<Point> helperPoint = std::make_shared<Point>();
    std::shared_ptr<Vector3D> helperPoint3D = std::make_shared<Vector3D>();
    std::shared_ptr<Vector3D> cameraPoint3D = std::make_shared<Vector3D>();
    std::shared_ptr<Rectangle> helperRect = std::make_shared<Rectangle>();
    std::shared_ptr<Matrix> helperMatrix = std::make_shared<Matrix>();
    std::shared_ptr<Matrix> helperMatrixAlt = std::make_shared<Matrix>();
    std::shared_ptr<Matrix3D> helperMatrix3D = std::make_shared<Matrix3D>();
    std::shared_ptr<Matrix3D> helperMatrixAlt3D = std::make_shared<Matrix3D>();
};

Scratch& scratch() {
    static Scratch s;
    static const bool registered = native::ClassState::addResetHook([] { s.ancestors.clear(); });
    (void)registered;
    return s;
}

DisplayObject::HandCursorHandler& handCursorHandler() {
    static DisplayObject::HandCursorHandler handler = nullptr;
    return handler;
}

bool isEquivalent(double a, double b, double epsilon = 0.0001) {
    return a - epsilon < b && a + epsilon > b;
}

// The nearest object that is object1 or one of its ancestors and also object2
// or one of its ancestors.
DisplayObject* findCommonParent(DisplayObject* object1, DisplayObject* object2) {
    auto& ancestors = scratch().ancestors;
    for (DisplayObject* current = object1; current; current = current->parent()) {
        ancestors.push_back(current);
    }
    DisplayObject* current = object2;
    while (current && std::find(ancestors.begin(), ancestors.end(), current) == ancestors.end()) {
        current = current->parent();
    }
    ancestors.clear();
    if (!current) throw native::ArgumentError("Object not connected to target");
    return current;
}

// The two matrix kinds that a path through the tree can be built in.
template <class M>
struct Space;

template <>
struct Space<Matrix> {
    static const Matrix& of(DisplayObject& object) { return object.transformationMatrix(); }
    static void append(Matrix& result, const Matrix& next) { result.concat(next); }
    static void fromChild(DisplayObject& child, DisplayObject* space,
                          const std::shared_ptr<Matrix>& result) {
        child.getTransformationMatrix(space, result);
    }
    static Matrix& helper() { return *scratch().helperMatrix; }
};

template <>
struct Space<Matrix3D> {
    static const Matrix3D& of(DisplayObject& object) { return object.transformationMatrix3D(); }
    static void append(Matrix3D& result, const Matrix3D& next) { result.append(next); }
    static void fromChild(DisplayObject& child, DisplayObject* space,
                          const std::shared_ptr<Matrix3D>& result) {
        child.getTransformationMatrix3D(space, result);
    }
    static Matrix3D& helper() { return *scratch().helperMatrix3D; }
};

// The product of the matrices from object up to, not including, end.
template <class M>
void appendUpTo(M& result, DisplayObject* object, const DisplayObject* end) {
    for (DisplayObject* current = object; current != end; current = current->parent()) {
        Space<M>::append(result, Space<M>::of(*current));
    }
}

// The matrix from object's space into targetSpace's (null: the space into
// which the topmost ancestor's own matrix maps it).
template <class M>
std::shared_ptr<M> transformationBetween(DisplayObject* object, DisplayObject* targetSpace,
                                         const std::shared_ptr<M>& resultMatrix) {
    auto result = resultMatrix ? resultMatrix : std::make_shared<M>();
    result->identity();
    if (targetSpace == object) return result;
    DisplayObject* parent = object->parent();
    if (targetSpace == parent || (!targetSpace && !parent)) {
        result->copyFrom(Space<M>::of(*object));
        return result;
    }
    if (!targetSpace || targetSpace == object->base()) {
        appendUpTo(*result, object, targetSpace);
        return result;
    }
    if (targetSpace->parent() == object) {
        Space<M>::fromChild(*targetSpace, object, result);
        result->invert();
        return result;
    }
    DisplayObject* common = findCommonParent(object, targetSpace);
    appendUpTo(*result, object, common);
    if (common == targetSpace) return result;
    M& far = Space<M>::helper();
    far.identity();
    appendUpTo(far, targetSpace, common);
    far.invert();
    Space<M>::append(*result, far);
    return result;
}

}  // namespace

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() {
    if (mEnterFrameStage) mEnterFrameStage->removeEnterFrameListener(this);
}

std::shared_ptr<DisplayObject> DisplayObject::sharedSelf() {
    return std::static_pointer_cast<DisplayObject>(shared_from_this());
}

events::EventDispatcher* DisplayObject::bubbleParent() const {
    return mParent;
}

// Listeners ---------------------------------------------------------------------

void DisplayObject::addEventListener(std::string_view type, const native::Function& listener) {
    if (type == events::Event::ENTER_FRAME && !hasEventListener(type)) {
        addEventListener(
            events::Event::ADDED_TO_STAGE,
            native::Function::bind(this, &DisplayObject::addEnterFrameListenerToStage));
        addEventListener(
            events::Event::REMOVED_FROM_STAGE,
            native::Function::bind(this, &DisplayObject::removeEnterFrameListenerFromStage));
        addEnterFrameListenerToStage();
    }
    EventDispatcher::addEventListener(type, listener);
}

void DisplayObject::removeEventListener(std::string_view type, const native::Function& listener) {
    EventDispatcher::removeEventListener(type, listener);
    if (type == events::Event::ENTER_FRAME && !hasEventListener(type)) {
        endEnterFrameRegistration();
    }
}

void DisplayObject::removeEventListeners(const native::NullableString& type) {
    // The empty type clears every listener, as null does, so it ends the registration too.
    const bool all = !type || type->empty();
    if ((all || *type == events::Event::ENTER_FRAME) &&
        hasEventListener(events::Event::ENTER_FRAME)) {
        endEnterFrameRegistration();
    }
    EventDispatcher::removeEventListeners(type);
}

void DisplayObject::dispatchEvent(const std::shared_ptr<events::Event>& event) {
    if (!event) throw native::TypeError::nullReference();
    if (event->type() == events::Event::REMOVED_FROM_STAGE && !stage()) return;
    EventDispatcher::dispatchEvent(event);
}

void DisplayObject::endEnterFrameRegistration() {
    removeEventListener(events::Event::ADDED_TO_STAGE,
                        native::Function::bind(this, &DisplayObject::addEnterFrameListenerToStage));
    removeEventListener(
        events::Event::REMOVED_FROM_STAGE,
        native::Function::bind(this, &DisplayObject::removeEnterFrameListenerFromStage));
    removeEnterFrameListenerFromStage();
}

void DisplayObject::addEnterFrameListenerToStage() {
    // Registration goes to the object's own stage and happens once, however
    // often "addedToStage" arrives.
    Stage* current = stage();
    if (current == mEnterFrameStage) return;
    removeEnterFrameListenerFromStage();
    if (!current) return;
    current->addEnterFrameListener(this);
    mEnterFrameStage = current;
}

void DisplayObject::removeEnterFrameListenerFromStage() {
    if (!mEnterFrameStage) return;
    mEnterFrameStage->removeEnterFrameListener(this);
    mEnterFrameStage = nullptr;
}

void DisplayObject::setUseHandCursor(bool value) {
    if (value == mUseHandCursor) return;
    mUseHandCursor = value;
    auto listener = native::Function::bind(this, &DisplayObject::onTouch);
    if (value) {
        addEventListener(TOUCH, listener);
    } else {
        removeEventListener(TOUCH, listener);
    }
}

void DisplayObject::onTouch(std::shared_ptr<events::Event> event) {
    if (auto handler = handCursorHandler(); handler && event) handler(*this, *event);
}

void DisplayObject::setHandCursorHandler(HandCursorHandler handler) {
    handCursorHandler() = handler;
}

// Life cycle and tree -----------------------------------------------------------

void DisplayObject::dispose() {
    if (mFilter) mFilter->dispose();
    if (mMask) mMask->dispose();
    removeEventListeners();
    setMask(nullptr);
}

void DisplayObject::removeFromParent(bool dispose) {
    auto self = sharedSelf();  // the parent's reference may be the last one
    if (mParent) {
        mParent->removeChild(self, dispose);
    } else if (dispose) {
        this->dispose();
    }
}

void DisplayObject::checkParent(const DisplayObjectContainer* value) const {
    for (const DisplayObject* current = value; current; current = current->mParent) {
        if (current == this) {
            throw native::ArgumentError(
                "An object cannot be added as a child to itself or one of its children (or "
                "children's children, etc.)");
        }
    }
}

void DisplayObject::setParent(DisplayObjectContainer* value) {
    checkParent(value);
    mParent = value;
}

DisplayObject* DisplayObject::base() {
    DisplayObject* current = this;
    while (current->mParent)
        current = current->mParent;
    return current;
}

DisplayObject* DisplayObject::root() {
    for (DisplayObject* current = this; current->parent(); current = current->parent()) {
        if (dynamic_cast<Stage*>(current->parent())) return current;
    }
    return nullptr;
}

Stage* DisplayObject::stage() {
    return dynamic_cast<Stage*>(base());
}

// Properties --------------------------------------------------------------------

void DisplayObject::storeGeometry(double& field, double value) {
    // A NaN always counts as a change.
    if (field == value) return;
    field = value;
    mOrientationChanged = true;
}

void DisplayObject::setX(double value) {
    storeGeometry(mX, value);
}

void DisplayObject::setY(double value) {
    storeGeometry(mY, value);
}

void DisplayObject::setPivotX(double value) {
    storeGeometry(mPivotX, value);
}

void DisplayObject::setPivotY(double value) {
    storeGeometry(mPivotY, value);
}

void DisplayObject::setScaleX(double value) {
    storeGeometry(mScaleX, value);
}

void DisplayObject::setScaleY(double value) {
    storeGeometry(mScaleY, value);
}

void DisplayObject::setSkewX(double value) {
    storeGeometry(mSkewX, MathUtil::normalizeAngle(value));
}

void DisplayObject::setSkewY(double value) {
    storeGeometry(mSkewY, MathUtil::normalizeAngle(value));
}

void DisplayObject::setRotation(double value) {
    storeGeometry(mRotation, MathUtil::normalizeAngle(value));
}

void DisplayObject::setAlpha(double value) {
    mAlpha = value < 0 ? 0 : (value > 1 ? 1 : value);
}

void DisplayObject::setFilter(std::shared_ptr<filters::FragmentFilter> value) {
    mFilter = std::move(value);
}

void DisplayObject::setMask(const std::shared_ptr<DisplayObject>& value) {
    if (value == mMask) return;
    // A chain of masks that leads back to this object would make disposal and
    // mask tests recurse without end (and the objects own each other).
    for (const DisplayObject* current = value.get(); current; current = current->mMask.get()) {
        if (current == this) {
            throw native::ArgumentError(
                "An object cannot be masked by itself or by an object that it masks");
        }
    }
    if (mMask) mMask->mIsMask = false;
    if (value) value->mIsMask = true;
    mMask = value;
}

bool DisplayObject::hasVisibleArea() const {
    return alpha() != 0 && visible() && !isMask() && scaleX() != 0 && scaleY() != 0;
}

double DisplayObject::width() {
    return getBounds(mParent, scratch().helperRect)->width;
}

double DisplayObject::height() {
    return getBounds(mParent, scratch().helperRect)->height;
}

void DisplayObject::setWidth(double value) {
    setScaleX(1);
    const double actual = width();
    if (actual != 0) setScaleX(value / actual);
}

void DisplayObject::setHeight(double value) {
    setScaleY(1);
    const double actual = height();
    if (actual != 0) setScaleY(value / actual);
}

std::shared_ptr<DisplayObject::Rectangle> DisplayObject::bounds() {
    return getBounds(mParent);
}

void DisplayObject::alignPivot(std::string_view hAlign, std::string_view vAlign) {
    using utils::HAlign;
    using utils::VAlign;
    // Both names are checked before anything changes.
    if (hAlign != HAlign::LEFT && hAlign != HAlign::CENTER && hAlign != HAlign::RIGHT) {
        throw native::ArgumentError("Invalid horizontal alignment: " + std::string(hAlign));
    }
    if (vAlign != VAlign::TOP && vAlign != VAlign::CENTER && vAlign != VAlign::BOTTOM) {
        throw native::ArgumentError("Invalid vertical alignment: " + std::string(vAlign));
    }
    const auto rect = getBounds(this);
    mOrientationChanged = true;
    mPivotX = hAlign == HAlign::LEFT     ? rect->x
              : hAlign == HAlign::CENTER ? rect->x + rect->width / 2
                                         : rect->x + rect->width;
    mPivotY = vAlign == VAlign::TOP      ? rect->y
              : vAlign == VAlign::CENTER ? rect->y + rect->height / 2
                                         : rect->y + rect->height;
}

// The transformation matrix -----------------------------------------------------

const DisplayObject::Matrix& DisplayObject::transformationMatrix() {
    if (!mOrientationChanged) return mTransformationMatrix;
    mOrientationChanged = false;
    Matrix& m = mTransformationMatrix;
    if (mSkewX == 0 && mSkewY == 0) {
        if (mRotation == 0) {
            m.setTo(mScaleX, 0, 0, mScaleY, mX - mPivotX * mScaleX, mY - mPivotY * mScaleY);
        } else {
            const double cos = std::cos(mRotation);
            const double sin = std::sin(mRotation);
            const double a = mScaleX * cos;
            const double b = mScaleX * sin;
            const double c = mScaleY * -sin;
            const double d = mScaleY * cos;
            m.setTo(a, b, c, d, mX - mPivotX * a - mPivotY * c, mY - mPivotX * b - mPivotY * d);
        }
    } else {
        m.identity();
        m.scale(mScaleX, mScaleY);
        MatrixUtil::skew(m, mSkewX, mSkewY);
        m.rotate(mRotation);
        m.translate(mX, mY);
        if (mPivotX != 0 || mPivotY != 0) {
            m.tx = mX - m.a * mPivotX - m.c * mPivotY;
            m.ty = mY - m.b * mPivotX - m.d * mPivotY;
        }
    }
    return m;
}

void DisplayObject::setTransformationMatrix(const Matrix& matrix) {
    const double quarter = std::numbers::pi * 0.25;
    mOrientationChanged = false;
    mTransformationMatrix.copyFrom(matrix);
    mPivotX = mPivotY = 0;
    mX = matrix.tx;
    mY = matrix.ty;
    mSkewX = std::atan(-matrix.c / matrix.d);
    mSkewY = std::atan(matrix.b / matrix.a);
    if (std::isnan(mSkewX)) mSkewX = 0;
    if (std::isnan(mSkewY)) mSkewY = 0;
    mScaleY = (mSkewX > -quarter && mSkewX < quarter) ? matrix.d / std::cos(mSkewX)
                                                      : -matrix.c / std::sin(mSkewX);
    mScaleX = (mSkewY > -quarter && mSkewY < quarter) ? matrix.a / std::cos(mSkewY)
                                                      : matrix.b / std::sin(mSkewY);
    if (isEquivalent(mSkewX, mSkewY)) {
        mRotation = mSkewX;
        mSkewX = mSkewY = 0;
    } else {
        mRotation = 0;
    }
}

const DisplayObject::Matrix3D& DisplayObject::transformationMatrix3D() {
    if (!mTransformationMatrix3D) mTransformationMatrix3D = std::make_unique<Matrix3D>();
    MatrixUtil::convertTo3D(transformationMatrix(), *mTransformationMatrix3D);
    return *mTransformationMatrix3D;
}

// Spaces ------------------------------------------------------------------------

std::shared_ptr<DisplayObject::Matrix> DisplayObject::getTransformationMatrix(
    DisplayObject* targetSpace, const std::shared_ptr<Matrix>& resultMatrix) {
    return transformationBetween(this, targetSpace, resultMatrix);
}

std::shared_ptr<DisplayObject::Matrix3D> DisplayObject::getTransformationMatrix3D(
    DisplayObject* targetSpace, const std::shared_ptr<Matrix3D>& resultMatrix) {
    return transformationBetween(this, targetSpace, resultMatrix);
}

std::shared_ptr<DisplayObject::Point> DisplayObject::localToGlobal(
    const Point& localPoint, const std::shared_ptr<Point>& resultPoint) {
    auto& s = scratch();
    if (is3D()) {
        s.helperPoint3D->setTo(localPoint.x, localPoint.y, 0);
        return local3DToGlobal(*s.helperPoint3D, resultPoint);
    }
    getTransformationMatrix(base(), s.helperMatrixAlt);
    return MatrixUtil::transformPoint(*s.helperMatrixAlt, localPoint, resultPoint);
}

std::shared_ptr<DisplayObject::Point> DisplayObject::globalToLocal(
    const Point& globalPoint, const std::shared_ptr<Point>& resultPoint) {
    auto& s = scratch();
    if (is3D()) {
        globalToLocal3D(globalPoint, s.helperPoint3D);
        // The camera in this object's space, beside the point, which is still needed.
        stage()->getCameraPosition(this, s.cameraPoint3D);
        return MathUtil::intersectLineWithXYPlane(*s.cameraPoint3D, *s.helperPoint3D, resultPoint);
    }
    getTransformationMatrix(base(), s.helperMatrixAlt);
    s.helperMatrixAlt->invert();
    return MatrixUtil::transformPoint(*s.helperMatrixAlt, globalPoint, resultPoint);
}

std::shared_ptr<DisplayObject::Point> DisplayObject::local3DToGlobal(
    const Vector3D& localPoint, const std::shared_ptr<Point>& resultPoint) {
    Stage* onStage = stage();
    if (!onStage) throw native::IllegalOperationError("Object not connected to stage");
    auto& s = scratch();
    getTransformationMatrix3D(onStage, s.helperMatrixAlt3D);
    MatrixUtil::transformPoint3D(*s.helperMatrixAlt3D, localPoint, *s.helperPoint3D);
    return MathUtil::intersectLineWithXYPlane(*onStage->cameraPosition(), *s.helperPoint3D,
                                              resultPoint);
}

std::shared_ptr<DisplayObject::Vector3D> DisplayObject::globalToLocal3D(
    const Point& globalPoint, const std::shared_ptr<Vector3D>& resultPoint) {
    Stage* onStage = stage();
    if (!onStage) throw native::IllegalOperationError("Object not connected to stage");
    auto& s = scratch();
    getTransformationMatrix3D(onStage, s.helperMatrixAlt3D);
    s.helperMatrixAlt3D->invert();
    return MatrixUtil::transformCoords3D(*s.helperMatrixAlt3D, globalPoint.x, globalPoint.y, 0,
                                         resultPoint);
}

// Bounds, hit tests, drawing ----------------------------------------------------

std::shared_ptr<DisplayObject::Rectangle> DisplayObject::getBounds(
    DisplayObject*, const std::shared_ptr<Rectangle>&) {
    throw utils::AbstractMethodError();
}

void DisplayObject::render(core::RenderSupport&, double) {
    throw utils::AbstractMethodError();
}

DisplayObject* DisplayObject::hitTest(const Point& localPoint, bool forTouch) {
    if (forTouch && (!visible() || !touchable())) return nullptr;
    // The point may be a scratch point of the caller that a mask's own hit
    // test overwrites, so the test goes on with a copy.
    const Point point(localPoint.x, localPoint.y);
    if (mMask && !hitTestMask(point)) return nullptr;
    auto& rect = scratch().helperRect;
    return getBounds(this, rect)->containsPoint(point) ? this : nullptr;
}

bool DisplayObject::hitTestMask(const Point& localPoint) {
    if (!mMask) return true;
    auto& s = scratch();
    if (mMask->stage()) {
        getTransformationMatrix(mMask.get(), s.helperMatrixAlt);
    } else {
        s.helperMatrixAlt->copyFrom(mMask->transformationMatrix());
        s.helperMatrixAlt->invert();
    }
    MatrixUtil::transformPoint(*s.helperMatrixAlt, localPoint, *s.helperPoint);
    return mMask->hitTest(*s.helperPoint, true) != nullptr;
}

}  // namespace velmora::display
