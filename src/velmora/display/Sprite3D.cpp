/*
 * Keeps a container's placement as a pair of cached matrices, one 3D and one 2D, behind the single
 * flag mTransformationChanged. The placement setters store a value and raise the flag; the next
 * call of matrix() or transformationMatrix3D() rebuilds both matrices in updateMatrices. is2D
 * decides the path for rebuilding, drawing and hit testing alike, so the three agree on which
 * matrix carries the placement. Apart from that, two listeners spread or take back the 3D mark as
 * objects enter or leave the tree below.
 */
#include "velmora/display/Sprite3D.h"

#include "velmora/core/Matrix3DScope.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Error.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/geom/Vector3D.h"
#include "velmora/native/system/NestingGuard.h"
#include "velmora/utils/MathUtil.h"
#include "velmora/utils/MatrixUtil.h"
#include "velmora/utils/rad2deg.h"

namespace velmora::display {

using utils::MathUtil;
using utils::MatrixUtil;

Sprite3D::Sprite3D() {
    // Set here because recursivelySetIs3D passes over 3D sprites: an enclosing one never sets this
    // mark.
    setIs3D(true);
    // The sprite hears these for every object that enters or leaves a
    // container below it, since both bubble from the object itself.
    addEventListener("added", native::Function::bind(this, &Sprite3D::onAddedChild));
    addEventListener("removed", native::Function::bind(this, &Sprite3D::onRemovedChild));
}

// Drawing and hit tests -----------------------------------------------------------

void Sprite3D::render(core::RenderSupport& support, double parentAlpha) {
    // While flat, matrix() carries the whole placement, so the container's drawing needs no 3D
    // step.
    if (is2D()) {
        DisplayObjectContainer::render(support, parentAlpha);
        return;
    }
    // What was drawn before goes out with the old matrices, the children
    // with the 3D one: they never share a draw call with their neighbours.
    support.finishQuadBatch();
    core::Matrix3DScope matrix3D(support);
    support.transformMatrix3D(*this);
    DisplayObjectContainer::render(support, parentAlpha);
    // Must come before the pop: quads still pending would otherwise be drawn without this sprite's
    // 3D matrix.
    support.finishQuadBatch();
    matrix3D.pop();
}

DisplayObject* Sprite3D::hitTestAt(Point2D localPoint, bool forTouch) {
    if (is2D()) return DisplayObjectContainer::hitTestAt(localPoint, forTouch);
    // Tested before the stage is looked up, so a hidden or untouchable sprite off the stage gives
    // null for a touch instead of the error.
    if (forTouch && (!visible() || !touchable())) return nullptr;
    Stage* onStage = stage();
    if (!onStage) throw native::IllegalOperationError("Object not connected to stage");

    // Inverts a copy, since the cached matrix has to go on mapping the sprite's space to the
    // parent's; the inverse takes the point the other way.
    Matrix3D fromParent;
    fromParent.copyFrom(transformationMatrix3D());
    fromParent.invert();
    Vector3D camera;
    // The camera is wanted in this sprite's space, the same as onRay, so that the sprite's plane
    // is z = 0 for both.
    onStage->getCameraPosition(this, camera);
    // The point lies in the parent's plane (this sprite's 2D matrix is the
    // identity); carry it along the camera's ray onto the sprite's plane.
    Vector3D onRay;
    MatrixUtil::transformCoords3D(fromParent, localPoint.x, localPoint.y, 0, onRay);
    Point2D onPlane;
    // With the camera at (0, 0, -100) and onRay at (10, 0, 100), the line crosses z = 0 halfway,
    // at (5, 0).
    MathUtil::intersectLineWithXYPlane(camera, onRay, onPlane);
    return DisplayObjectContainer::hitTestAt(onPlane, forTouch);
}

// Matrices ------------------------------------------------------------------------

bool Sprite3D::is2D() const {
    // Both bounds are exclusive, so a value of exactly E already counts as 3D. NaN fails both
    // comparisons and counts as 3D too.
    const auto nearZero = [](double value) { return value > -E && value < E; };
    return nearZero(mZ) && nearZero(mRotationX) && nearZero(mRotationY) && nearZero(mPivotZ);
}

// Appended steps act after those already in the matrix, a prepended one before them all. With
// pivotX 10, scaleX 2 and x 100, a local x of 15 becomes 5, then 10, then 110, while the pivot
// itself lands on 100. Steps that would change nothing are skipped.
void Sprite3D::updateMatrices() {
    const double x = this->x();
    const double y = this->y();
    const double scaleX = this->scaleX();
    const double scaleY = this->scaleY();
    const double pivotX = this->pivotX();
    const double pivotY = this->pivotY();
    const double rotationZ = rotation();

    mMatrix3D.identity();
    if (scaleX != 1 || scaleY != 1 || mScaleZ != 1) {
        // A scale of 0 would leave nothing to invert for hit tests.
        const auto usable = [](double scale) { return scale == 0 || scale != scale ? E : scale; };
        // NaN, the one value unequal to itself, is replaced by E just as 0 is.
        mMatrix3D.appendScale(usable(scaleX), usable(scaleY), usable(mScaleZ));
    }
    if (mRotationX != 0) {
        mMatrix3D.appendRotation(utils::rad2deg(mRotationX), native::geom::Vector3D::X_AXIS);
    }
    if (mRotationY != 0) {
        mMatrix3D.appendRotation(utils::rad2deg(mRotationY), native::geom::Vector3D::Y_AXIS);
    }
    if (rotationZ != 0) {
        mMatrix3D.appendRotation(utils::rad2deg(rotationZ), native::geom::Vector3D::Z_AXIS);
    }
    if (x != 0 || y != 0 || mZ != 0) mMatrix3D.appendTranslation(x, y, mZ);
    // Written last but applied first: scale and rotations then turn about the pivot instead of the
    // local origin.
    if (pivotX != 0 || pivotY != 0 || mPivotZ != 0) {
        mMatrix3D.prependTranslation(-pivotX, -pivotY, -mPivotZ);
    }

    // Only one matrix may carry the placement. A 2D placement kept beside the 3D one would be
    // applied twice, once by the parent's drawing and once by render.
    if (is2D()) {
        MatrixUtil::convertTo2D(mMatrix3D, mMatrix2D);
    } else {
        mMatrix2D = Matrix2D{};
    }
}

// The flag falls only after a finished rebuild and covers both matrices, whichever accessor came
// first. The reference is to the member, so a later rebuild changes what its holder sees.
const DisplayObject::Matrix2D& Sprite3D::matrix() {
    if (mTransformationChanged) {
        updateMatrices();
        mTransformationChanged = false;
    }
    return mMatrix2D;
}

const DisplayObject::Matrix3D& Sprite3D::transformationMatrix3D() {
    if (mTransformationChanged) {
        updateMatrices();
        mTransformationChanged = false;
    }
    return mMatrix3D;
}

// With these four at 0 the sprite is flat from here on, so the next matrix() derives its result
// from the 2D properties again.
void Sprite3D::setMatrix(const Matrix2D& value) {
    DisplayObjectContainer::setMatrix(value);
    mRotationX = mRotationY = mPivotZ = mZ = 0;
    mTransformationChanged = true;
}

void Sprite3D::alignPivot(std::string_view hAlign, std::string_view vAlign) {
    DisplayObjectContainer::alignPivot(hAlign, vAlign);
    mTransformationChanged = true;
}

// Properties ----------------------------------------------------------------------

void Sprite3D::setX(double value) {
    // The container stores the value and updateMatrices reads it back through x(); without the
    // flag the cached matrices would keep the old position. The other 2D setters work the same
    // way.
    DisplayObjectContainer::setX(value);
    mTransformationChanged = true;
}

void Sprite3D::setY(double value) {
    DisplayObjectContainer::setY(value);
    mTransformationChanged = true;
}

void Sprite3D::setPivotX(double value) {
    DisplayObjectContainer::setPivotX(value);
    mTransformationChanged = true;
}

void Sprite3D::setPivotY(double value) {
    DisplayObjectContainer::setPivotY(value);
    mTransformationChanged = true;
}

void Sprite3D::setScaleX(double value) {
    DisplayObjectContainer::setScaleX(value);
    mTransformationChanged = true;
}

void Sprite3D::setScaleY(double value) {
    DisplayObjectContainer::setScaleY(value);
    mTransformationChanged = true;
}

void Sprite3D::setRotation(double value) {
    DisplayObjectContainer::setRotation(value);
    mTransformationChanged = true;
}

// updateMatrices has no step for skew, so a stored value would never show in the matrices.
void Sprite3D::setSkewX(double) {
    throw native::Error("3D objects do not support skewing");
}

void Sprite3D::setSkewY(double) {
    throw native::Error("3D objects do not support skewing");
}

// is2D reads the field directly: moving z from 0 to 5 switches the next render and hit test to the
// 3D path.
void Sprite3D::setZ(double value) {
    mZ = value;
    mTransformationChanged = true;
}

void Sprite3D::setPivotZ(double value) {
    mPivotZ = value;
    mTransformationChanged = true;
}

// Plays no part in is2D, so a sprite with only this changed stays flat.
void Sprite3D::setScaleZ(double value) {
    mScaleZ = value;
    mTransformationChanged = true;
}

// An angle of 3π/2 is kept as −π/2, and a full turn comes back to about 0, which lets the sprite
// count as flat again.
void Sprite3D::setRotationX(double value) {
    mTransformationChanged = true;
    mRotationX = MathUtil::normalizeAngle(value);
}

void Sprite3D::setRotationY(double value) {
    mTransformationChanged = true;
    mRotationY = MathUtil::normalizeAngle(value);
}

// The 3D mark of the objects below ----------------------------------------------------

void Sprite3D::onAddedChild(std::shared_ptr<events::Event> event) {
    // A missing event, or a target that is no display object, gives null here and is ignored.
    if (auto* object = dynamic_cast<DisplayObject*>(event ? event->target() : nullptr)) {
        recursivelySetIs3D(*object, true);
    }
}

// The sprite's own removal arrives here as well, with itself as target. The walk returns at once
// for a 3D sprite, so its children keep their mark.
void Sprite3D::onRemovedChild(std::shared_ptr<events::Event> event) {
    if (auto* object = dynamic_cast<DisplayObject*>(event ? event->target() : nullptr)) {
        recursivelySetIs3D(*object, false);
    }
}

// Marks children before the object itself. For a container holding an image and another Sprite3D,
// the image and then the container are marked, while the inner sprite and its children are left
// alone.
void Sprite3D::recursivelySetIs3D(DisplayObject& object, bool value, bool change) {
    // A 3D sprite keeps its own mark and manages the subtree below it.
    if (dynamic_cast<Sprite3D*>(&object)) return;
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        const int count = container->numChildren();
        for (int i = 0; i < count; ++i) {
            const auto child = container->getChildAt(i);
            if (!child) continue;
            // Each level of the descent passes the guard, so a tree nested too deeply ends in an
            // error that names this action.
            native::system::NestingGuard::nestOrRaise(
                [&] { recursivelySetIs3D(*child, value, change); }, "mark a display tree as 3D");
        }
    }
    if (change) object.setIs3D(value);
}

}  // namespace velmora::display
