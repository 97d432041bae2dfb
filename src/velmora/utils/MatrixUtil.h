// Matrix arithmetic of the core: converting between the 2D matrix and the
// 4 × 4 matrix, transforming points, skewing, and prepending transformations
// (the prepended one applies first). Each operation comes for the host's
// geometry types and for the framework's value types (velmora::geom), which
// the display tree and the render support use per frame; both compute the
// same bits. Every operation with a result takes it by reference (or returns
// a value) and allocates nothing; the shared_ptr forms write into the given
// object, or into a new one for null.
//
//   using namespace velmora;
//   native::geom::Point p;
//   MatrixUtil::transformCoords(matrix, 1, 1, p);            // into p
//   auto q = MatrixUtil::transformCoords(matrix, 1, 1);      // a new point
//   MatrixUtil::prependRotation(matrix, std::numbers::pi / 2);
//   velmora::geom::Point2D v = MatrixUtil::transformCoords(matrix2D, 1, 1);
#pragma once

#include <memory>

#include "velmora/geom/Matrix2D.h"
#include "velmora/geom/Matrix4x4.h"
#include "velmora/geom/Point2D.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Vector3D.h"

namespace velmora::utils {

class MatrixUtil {
public:
    MatrixUtil() = delete;

    using Matrix = native::geom::Matrix;
    using Matrix3D = native::geom::Matrix3D;
    using Point = native::geom::Point;
    using Vector3D = native::geom::Vector3D;
    using Matrix2D = velmora::geom::Matrix2D;
    using Matrix4x4 = velmora::geom::Matrix4x4;
    using Point2D = velmora::geom::Point2D;

    // Raw data [a, b, 0, 0, c, d, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1].
    static Matrix3D& convertTo3D(const Matrix& matrix, Matrix3D& resultMatrix);
    static std::shared_ptr<Matrix3D> convertTo3D(
        const Matrix& matrix, const std::shared_ptr<Matrix3D>& resultMatrix = nullptr);
    static Matrix3D& convertTo3D(const Matrix2D& matrix, Matrix3D& resultMatrix);
    static Matrix4x4& convertTo3D(const Matrix2D& matrix, Matrix4x4& resultMatrix);
    // a, b, c, d, tx, ty from raw positions 0, 1, 4, 5, 12, 13; the rest is dropped.
    static Matrix& convertTo2D(const Matrix3D& matrix3D, Matrix& resultMatrix);
    static std::shared_ptr<Matrix> convertTo2D(
        const Matrix3D& matrix3D, const std::shared_ptr<Matrix>& resultMatrix = nullptr);
    static Matrix2D& convertTo2D(const Matrix3D& matrix3D, Matrix2D& resultMatrix);

    // The result may be the point passed in.
    static Point& transformPoint(const Matrix& matrix, const Point& point, Point& resultPoint);
    static std::shared_ptr<Point> transformPoint(
        const Matrix& matrix, const Point& point,
        const std::shared_ptr<Point>& resultPoint = nullptr);
    static Point2D transformPoint(const Matrix2D& matrix, Point2D point);
    // The point's own w is ignored.
    static Vector3D& transformPoint3D(const Matrix3D& matrix, const Vector3D& point,
                                      Vector3D& resultPoint);
    static std::shared_ptr<Vector3D> transformPoint3D(
        const Matrix3D& matrix, const Vector3D& point,
        const std::shared_ptr<Vector3D>& resultPoint = nullptr);

    // (tx + (a·x + c·y), ty + (d·y + b·x)).
    static Point& transformCoords(const Matrix& matrix, double x, double y, Point& resultPoint);
    static std::shared_ptr<Point> transformCoords(
        const Matrix& matrix, double x, double y,
        const std::shared_ptr<Point>& resultPoint = nullptr);
    static Point2D transformCoords(const Matrix2D& matrix, double x, double y);
    // x, y, z and w of the matrix applied to (x, y, z, 1); no division by w.
    static Vector3D& transformCoords3D(const Matrix3D& matrix, double x, double y, double z,
                                       Vector3D& resultPoint);
    static std::shared_ptr<Vector3D> transformCoords3D(
        const Matrix3D& matrix, double x, double y, double z,
        const std::shared_ptr<Vector3D>& resultPoint = nullptr);

    // The skew applied after the matrix's own transformation. skewX tilts the
    // vertical axis, skewY the horizontal one; equal values rotate.
    static void skew(Matrix& matrix, double skewX, double skewY);
    static void skew(Matrix2D& matrix, double skewX, double skewY);
    // base becomes prep × base: prep applies first. They may be one matrix.
    static void prependMatrix(Matrix& base, const Matrix& prep);
    // Inline: the render path prepends one per child per frame.
    static void prependMatrix(Matrix2D& base, const Matrix2D& prep) {
        const Matrix2D m = base;
        const Matrix2D p = prep;
        base = {m.a * p.a + m.c * p.b,          m.b * p.a + m.d * p.b,
                m.a * p.c + m.c * p.d,          m.b * p.c + m.d * p.d,
                m.tx + m.a * p.tx + m.c * p.ty, m.ty + m.b * p.tx + m.d * p.ty};
    }
    static void prependTranslation(Matrix& matrix, double tx, double ty);
    static void prependTranslation(Matrix2D& matrix, double tx, double ty);
    static void prependScale(Matrix& matrix, double sx, double sy);
    static void prependScale(Matrix2D& matrix, double sx, double sy);
    static void prependRotation(Matrix& matrix, double angle);
    static void prependRotation(Matrix2D& matrix, double angle);
    static void prependSkew(Matrix& matrix, double skewX, double skewY);
    static void prependSkew(Matrix2D& matrix, double skewX, double skewY);
};

}  // namespace velmora::utils
