// DisplayObject's matrices and spaces: the object's own matrix, built from
// its fields, the matrix between any two objects of a tree, and the
// conversion of points between them, in 2D and through the stage's camera.
#include <cmath>
#include <memory>
#include <numbers>

#include "velmora/display/DisplayObject.h"
#include "velmora/display/Stage.h"
#include "velmora/native/ArgumentError.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/utils/MathUtil.h"
#include "velmora/utils/MatrixUtil.h"

namespace velmora::display {

namespace {

using native::geom::Matrix;
using native::geom::Matrix3D;
using native::geom::Vector3D;
using utils::MathUtil;
using utils::MatrixUtil;
using Matrix2D = geom::Matrix2D;
using Point2D = geom::Point2D;

// The tolerance is absolute and exclusive on both sides. A NaN on either side compares as not
// equivalent.
bool isEquivalent(double a, double b, double epsilon = 0.0001) {
    return a - epsilon < b && a + epsilon > b;
}

// Counts the object itself, so a topmost object has depth 1 and null has depth 0.
int depthOf(DisplayObject* object) {
    int depth = 0;
    for (; object; object = object->parent())
        ++depth;
    return depth;
}

// The nearest object that is object1 or one of its ancestors and also object2
// or one of its ancestors: both walk up to the same depth, then up together.
DisplayObject* findCommonParent(DisplayObject* object1, DisplayObject* object2) {
    int depth1 = depthOf(object1);
    int depth2 = depthOf(object2);
    for (; depth1 > depth2; --depth1)
        object1 = object1->parent();
    for (; depth2 > depth1; --depth2)
        object2 = object2->parent();
    // At equal depth both walks reach null in the same step, so objects of separate trees end the
    // loop as null and null, which raises the error below.
    while (object1 != object2) {
        object1 = object1->parent();
        object2 = object2->parent();
    }
    if (!object1) throw native::ArgumentError("Object not connected to target");
    return object1;
}

// The two matrix kinds that a path through the tree can be built in.
template <class M>
struct Space;

// The two specializations give the path functions below one vocabulary, so a single walk serves
// both 2D and 3D.
template <>
struct Space<Matrix2D> {
    static const Matrix2D& of(DisplayObject& object) { return object.matrix(); }
    static void identity(Matrix2D& m) { m.identity(); }
    static void copy(Matrix2D& m, const Matrix2D& from) { m = from; }
    static void append(Matrix2D& result, const Matrix2D& next) { result.concat(next); }
    static void invert(Matrix2D& m) { m.invert(); }
};

template <>
struct Space<Matrix3D> {
    // The reference leads to a matrix the object keeps and rewrites on the next call, so it has to
    // be copied or appended at once.
    static const Matrix3D& of(DisplayObject& object) { return object.transformationMatrix3D(); }
    static void identity(Matrix3D& m) { m.identity(); }
    static void copy(Matrix3D& m, const Matrix3D& from) { m.copyFrom(from); }
    static void append(Matrix3D& result, const Matrix3D& next) { result.append(next); }
    static void invert(Matrix3D& m) { m.invert(); }
};

// The product of the matrices from object up to, not including, end.
template <class M>
void appendUpTo(M& result, DisplayObject* object, const DisplayObject* end) {
    // The object's own matrix comes first and each parent's after it, as a point moves outwards. A
    // non-null end must be an ancestor of object or object itself, or the walk would run past the
    // top and dereference null.
    for (DisplayObject* current = object; current != end; current = current->parent()) {
        Space<M>::append(result, Space<M>::of(*current));
    }
}

// The matrix from object's space into targetSpace's (null: the space into
// which the topmost ancestor's own matrix maps it), written into result. The
// far side of a path through a common ancestor is built in a local matrix, so
// nothing here is shared between calls.
template <class M>
void transformationBetween(DisplayObject* object, DisplayObject* targetSpace, M& result) {
    Space<M>::identity(result);
    if (targetSpace == object) return;
    DisplayObject* parent = object->parent();
    // A single step needs no product: the object's own matrix already maps into its parent, or out
    // of the tree when it has none.
    if (targetSpace == parent || (!targetSpace && !parent)) {
        Space<M>::copy(result, Space<M>::of(*object));
        return;
    }
    // Null or the base lies at the end of the parent chain, so the walk needs no search for a
    // common ancestor.
    if (!targetSpace || targetSpace == object->base()) {
        appendUpTo(result, object, targetSpace);
        return;
    }
    // The target is a direct child: the opposite direction is a single step, taken by the parent
    // branch above, and its inverse is the answer.
    if (targetSpace->parent() == object) {
        transformationBetween(targetSpace, object, result);
        Space<M>::invert(result);
        return;
    }
    DisplayObject* common = findCommonParent(object, targetSpace);
    appendUpTo(result, object, common);
    if (common == targetSpace) return;
    // The way down is the inverse of the target's way up. With object at x 10 and the target at x
    // 30 under the same parent, result holds 10, far becomes -30, and object's origin lands at -20
    // in the target.
    M far;
    Space<M>::identity(far);
    appendUpTo(far, targetSpace, common);
    Space<M>::invert(far);
    Space<M>::append(result, far);
}

Stage& stageOf(DisplayObject& object) {
    Stage* onStage = object.stage();
    if (!onStage) throw native::IllegalOperationError("Object not connected to stage");
    return *onStage;
}

// The stage point onto which the camera projects a 3D point of object.
Point2D projectToStage(DisplayObject& object, const Vector3D& localPoint) {
    Stage& onStage = stageOf(object);
    Matrix3D toStage;
    object.transformationTo(&onStage, toStage);
    Vector3D onPlane;
    // The point is first brought into stage space, and then the line from the camera through it is
    // cut with the plane z = 0. With the camera at x 0, z -100, a point at x 50, z 100 shows at x
    // 25.
    MatrixUtil::transformPoint3D(toStage, localPoint, onPlane);
    Point2D result;
    return MathUtil::intersectLineWithXYPlane(*onStage.cameraPosition(), onPlane, result);
}

// A stage point at depth 0 in object's 3D coordinates.
Vector3D unprojectFromStage(DisplayObject& object, Point2D globalPoint) {
    // The result generally has a z other than 0, as the stage plane need not coincide with the
    // object's own; toLocal goes on from there to the object's plane.
    Stage& onStage = stageOf(object);
    Matrix3D fromStage;
    object.transformationTo(&onStage, fromStage);
    fromStage.invert();
    Vector3D result;
    MatrixUtil::transformCoords3D(fromStage, globalPoint.x, globalPoint.y, 0, result);
    return result;
}

}  // namespace

// The transformation matrix -----------------------------------------------------

const DisplayObject::Matrix2D& DisplayObject::matrix() {
    // The matrix is rebuilt only on the first read after the flag was set; until then the stored
    // one is returned.
    if (!mOrientationChanged) return mTransformationMatrix;
    mOrientationChanged = false;
    Matrix2D& m = mTransformationMatrix;
    mPlainMatrix = false;
    if (mSkewX == 0 && mSkewY == 0) {
        if (mRotation == 0) {
            // Set only for a matrix built from scale and position alone; the other paths leave it
            // false.
            mPlainMatrix = true;
            // The pivot is subtracted after scaling so that it lands on mX, mY: with x 100, pivot
            // 10 and scale 2, tx is 80, and local 10 maps to 80 + 20 = 100.
            m = {mScaleX, 0, 0, mScaleY, mX - mPivotX * mScaleX, mY - mPivotY * mScaleY};
        } else {
            const double cos = std::cos(mRotation);
            const double sin = std::sin(mRotation);
            const double a = mScaleX * cos;
            const double b = mScaleX * sin;
            const double c = mScaleY * -sin;
            const double d = mScaleY * cos;
            // The pivot goes through the rotated axes here. A quarter turn at scale 1 with pivot
            // (10, 0) and position (100, 50) gives tx 100 and ty 40, and the pivot maps back to
            // (100, 50).
            m = {a, b, c, d, mX - mPivotX * a - mPivotY * c, mY - mPivotX * b - mPivotY * d};
        }
    } else {
        // Scale, skew, rotate and move, each after the steps before it, as the
        // host matrix's scale, rotate and translate compute them.
        m = Matrix2D{};
        m = {m.a * mScaleX, m.b * mScaleY,  m.c * mScaleX,
             m.d * mScaleY, m.tx * mScaleX, m.ty * mScaleY};
        MatrixUtil::skew(m, mSkewX, mSkewY);
        const double cos = std::cos(mRotation);
        const double sin = std::sin(mRotation);
        m.concat({cos, sin, -sin, cos, 0, 0});
        m.tx += mX;
        m.ty += mY;
        // Replaces the translation just added, since the pivot's offset depends on the finished a,
        // b, c and d.
        if (mPivotX != 0 || mPivotY != 0) {
            m.tx = mX - m.a * mPivotX - m.c * mPivotY;
            m.ty = mY - m.b * mPivotX - m.d * mPivotY;
        }
    }
    return m;
}

// Splits the matrix into position, scale, skew and rotation. The fields are one possible reading:
// a half turn at scale 1 comes out as rotation 0 with both scales -1.
void DisplayObject::setMatrix(const Matrix2D& matrix) {
    const double quarter = std::numbers::pi * 0.25;
    // Keeps the given matrix itself in force; a rebuild from the fields could differ from it by
    // rounding.
    mOrientationChanged = false;
    mPlainMatrix = false;
    mTransformationMatrix = matrix;
    // A matrix cannot tell a pivot from a translation, so the pivot becomes zero and the whole
    // offset goes into mX and mY.
    mPivotX = mPivotY = 0;
    mX = matrix.tx;
    mY = matrix.ty;
    mSkewX = std::atan(-matrix.c / matrix.d);
    mSkewY = std::atan(matrix.b / matrix.a);
    // Only 0 / 0 gets here from finite input. A zero divisor under a nonzero value gives an
    // infinity, which atan turns into a quarter turn.
    if (std::isnan(mSkewX)) mSkewX = 0;
    if (std::isnan(mSkewY)) mSkewY = 0;
    // Divides by whichever of cosine and sine is well away from zero. For a quarter turn (a 0, b
    // 1, c -1, d 0) both skews are π/2, and both scales come from the sine as 1.
    mScaleY = (mSkewX > -quarter && mSkewX < quarter) ? matrix.d / std::cos(mSkewX)
                                                      : -matrix.c / std::sin(mSkewX);
    mScaleX = (mSkewY > -quarter && mSkewY < quarter) ? matrix.a / std::cos(mSkewY)
                                                      : matrix.b / std::sin(mSkewY);
    // Equal skews are a plain rotation. A difference below 0.0001 radians is dropped from the
    // fields, though the stored matrix still has it.
    if (isEquivalent(mSkewX, mSkewY)) {
        mRotation = mSkewX;
        mSkewX = mSkewY = 0;
    } else {
        mRotation = 0;
    }
}

// Each call overwrites the same matrix object, so a reference kept by the caller shows later
// values.
const DisplayObject::Matrix& DisplayObject::transformationMatrix() {
    if (!mHostMatrix) mHostMatrix = std::make_unique<Matrix>();
    matrix().copyTo(*mHostMatrix);
    return *mHostMatrix;
}

void DisplayObject::setTransformationMatrix(const Matrix& value) {
    setMatrix(Matrix2D::of(value));
}

const DisplayObject::Matrix3D& DisplayObject::transformationMatrix3D() {
    if (!mTransformationMatrix3D) mTransformationMatrix3D = std::make_unique<Matrix3D>();
    MatrixUtil::convertTo3D(matrix(), *mTransformationMatrix3D);
    return *mTransformationMatrix3D;
}

// Spaces ------------------------------------------------------------------------

DisplayObject::Matrix2D DisplayObject::transformationTo(DisplayObjectRef targetSpace) {
    Matrix2D result;
    transformationBetween(this, targetSpace.get(), result);
    return result;
}

// Fills the caller's matrix and returns that same one.
DisplayObject::Matrix3D& DisplayObject::transformationTo(DisplayObjectRef targetSpace,
                                                         Matrix3D& result) {
    transformationBetween(this, targetSpace.get(), result);
    return result;
}

// A 3D object must be on a stage, for its camera; in 2D the base is enough, so detached trees work
// too.
DisplayObject::Point2D DisplayObject::toGlobal(Point2D localPoint) {
    if (is3D()) return projectToStage(*this, Vector3D(localPoint.x, localPoint.y, 0));
    return MatrixUtil::transformPoint(transformationTo(base()), localPoint);
}

DisplayObject::Point2D DisplayObject::toLocal(Point2D globalPoint) {
    if (is3D()) {
        const Vector3D onObject = unprojectFromStage(*this, globalPoint);
        Vector3D camera;
        // Both ends of the line have to be in this object's coordinates, because it is cut with
        // the object's own plane z = 0.
        stageOf(*this).getCameraPosition(this, camera);
        Point2D result;
        return MathUtil::intersectLineWithXYPlane(camera, onObject, result);
    }
    Matrix2D toLocal = transformationTo(base());
    toLocal.invert();
    return MatrixUtil::transformPoint(toLocal, globalPoint);
}

std::shared_ptr<DisplayObject::Matrix> DisplayObject::getTransformationMatrix(
    DisplayObjectRef targetSpace, const std::shared_ptr<Matrix>& resultMatrix) {
    auto result = resultMatrix ? resultMatrix : std::make_shared<Matrix>();
    // Runs before the path is sought, so a passed matrix is left as identity when the objects turn
    // out not to be connected.
    result->identity();
    transformationTo(targetSpace).copyTo(*result);
    return result;
}

std::shared_ptr<DisplayObject::Matrix3D> DisplayObject::getTransformationMatrix3D(
    DisplayObjectRef targetSpace, const std::shared_ptr<Matrix3D>& resultMatrix) {
    auto result = resultMatrix ? resultMatrix : std::make_shared<Matrix3D>();
    transformationTo(targetSpace, *result);
    return result;
}

std::shared_ptr<DisplayObject::Point> DisplayObject::localToGlobal(
    const Point& localPoint, const std::shared_ptr<Point>& resultPoint) {
    // Computed in full before the result is written, so resultPoint may be the same object as
    // localPoint.
    const Point2D global = toGlobal(Point2D::of(localPoint));
    auto result = resultPoint ? resultPoint : std::make_shared<Point>();
    global.copyTo(*result);
    return result;
}

std::shared_ptr<DisplayObject::Point> DisplayObject::globalToLocal(
    const Point& globalPoint, const std::shared_ptr<Point>& resultPoint) {
    const Point2D local = toLocal(Point2D::of(globalPoint));
    auto result = resultPoint ? resultPoint : std::make_shared<Point>();
    local.copyTo(*result);
    return result;
}

// Goes through the camera even for an object that is not 3D, and so raises an error off the stage.
std::shared_ptr<DisplayObject::Point> DisplayObject::local3DToGlobal(
    const Vector3D& localPoint, const std::shared_ptr<Point>& resultPoint) {
    const Point2D global = projectToStage(*this, localPoint);
    auto result = resultPoint ? resultPoint : std::make_shared<Point>();
    global.copyTo(*result);
    return result;
}

// Gives the stage point itself in 3D, without the projection onto the object's plane that toLocal
// adds.
std::shared_ptr<DisplayObject::Vector3D> DisplayObject::globalToLocal3D(
    const Point& globalPoint, const std::shared_ptr<Vector3D>& resultPoint) {
    const Vector3D local = unprojectFromStage(*this, Point2D::of(globalPoint));
    auto result = resultPoint ? resultPoint : std::make_shared<Vector3D>();
    result->x = local.x;
    result->y = local.y;
    result->z = local.z;
    result->w = local.w;
    return result;
}

}  // namespace velmora::display
