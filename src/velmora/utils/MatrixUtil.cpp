/*
 * Computes 2D and 3D matrix operations on plain numbers and carries the results over to the host's
 * geometry objects. The arithmetic of each 2D operation stands once, in its Matrix2D form; the
 * host forms read the matrix into a value, call that form and copy the result back. The shared_ptr
 * forms only choose the target object and then call the reference forms. The 3D point
 * transformation works on the raw 16 numbers instead. No state is kept between calls.
 */
#include "velmora/utils/MatrixUtil.h"

#include <array>
#include <cmath>

namespace velmora::utils {

namespace {

// Returns the caller's own object when there is one, so the pointer handed back is then the one
// passed in.
template <class T>
std::shared_ptr<T> givenOrNew(const std::shared_ptr<T>& given) {
    return given ? given : std::make_shared<T>();
}

// Runs a value-type operation on a host matrix: the host forms compute
// through the value forms, so both give the same bits.
template <class Op>
void onValue(native::geom::Matrix& matrix, Op op) {
    // The operation works on a copy, and the host matrix is written only after it has returned.
    auto value = geom::Matrix2D::of(matrix);
    op(value);
    value.copyTo(matrix);
}

}  // namespace

MatrixUtil::Matrix4x4& MatrixUtil::convertTo3D(const Matrix2D& matrix, Matrix4x4& resultMatrix) {
    // Four numbers make one column, so the translation lands at positions 12 and 13. The third
    // column and the last 1 leave z and w as they are.
    resultMatrix.raw = {matrix.a, matrix.b, 0, 0, matrix.c,  matrix.d,  0, 0,
                        0,        0,        1, 0, matrix.tx, matrix.ty, 0, 1};
    return resultMatrix;
}

MatrixUtil::Matrix3D& MatrixUtil::convertTo3D(const Matrix2D& matrix, Matrix3D& resultMatrix) {
    // The type of value selects the Matrix4x4 overload, which holds the actual layout.
    Matrix4x4 value;
    convertTo3D(matrix, value).copyTo(resultMatrix);
    return resultMatrix;
}

MatrixUtil::Matrix3D& MatrixUtil::convertTo3D(const Matrix& matrix, Matrix3D& resultMatrix) {
    return convertTo3D(Matrix2D::of(matrix), resultMatrix);
}

std::shared_ptr<MatrixUtil::Matrix3D> MatrixUtil::convertTo3D(
    const Matrix& matrix, const std::shared_ptr<Matrix3D>& resultMatrix) {
    auto result = givenOrNew(resultMatrix);
    convertTo3D(matrix, *result);
    return result;
}

MatrixUtil::Matrix2D& MatrixUtil::convertTo2D(const Matrix3D& matrix3D, Matrix2D& resultMatrix) {
    std::array<double, 16> raw;
    // The array starts uninitialised, so this copy must come before the reads below.
    matrix3D.copyRawDataTo(raw);
    // The inverse of the layout in convertTo3D: a matrix that went through it comes back with the
    // same six values, while depth or perspective parts of other matrices are lost.
    resultMatrix = {raw[0], raw[1], raw[4], raw[5], raw[12], raw[13]};
    return resultMatrix;
}

MatrixUtil::Matrix& MatrixUtil::convertTo2D(const Matrix3D& matrix3D, Matrix& resultMatrix) {
    Matrix2D value;
    convertTo2D(matrix3D, value).copyTo(resultMatrix);
    return resultMatrix;
}

std::shared_ptr<MatrixUtil::Matrix> MatrixUtil::convertTo2D(
    const Matrix3D& matrix3D, const std::shared_ptr<Matrix>& resultMatrix) {
    auto result = givenOrNew(resultMatrix);
    convertTo2D(matrix3D, *result);
    return result;
}

MatrixUtil::Point2D MatrixUtil::transformCoords(const Matrix2D& matrix, double x, double y) {
    // With a = 2, d = 3, b = c = 0, tx = 5 and ty = 7, the point (1, 1) becomes (7, 10).
    // Regrouping the sums could change the rounding, for the host forms as well.
    return {matrix.tx + (matrix.a * x + matrix.c * y), matrix.ty + (matrix.d * y + matrix.b * x)};
}

MatrixUtil::Point2D MatrixUtil::transformPoint(const Matrix2D& matrix, Point2D point) {
    return transformCoords(matrix, point.x, point.y);
}

MatrixUtil::Point& MatrixUtil::transformPoint(const Matrix& matrix, const Point& point,
                                              Point& resultPoint) {
    return transformCoords(matrix, point.x, point.y, resultPoint);
}

std::shared_ptr<MatrixUtil::Point> MatrixUtil::transformPoint(
    const Matrix& matrix, const Point& point, const std::shared_ptr<Point>& resultPoint) {
    return transformCoords(matrix, point.x, point.y, resultPoint);
}

MatrixUtil::Vector3D& MatrixUtil::transformPoint3D(const Matrix3D& matrix, const Vector3D& point,
                                                   Vector3D& resultPoint) {
    // The coordinates are passed by value, so resultPoint may be the same object as point.
    return transformCoords3D(matrix, point.x, point.y, point.z, resultPoint);
}

std::shared_ptr<MatrixUtil::Vector3D> MatrixUtil::transformPoint3D(
    const Matrix3D& matrix, const Vector3D& point, const std::shared_ptr<Vector3D>& resultPoint) {
    return transformCoords3D(matrix, point.x, point.y, point.z, resultPoint);
}

MatrixUtil::Point& MatrixUtil::transformCoords(const Matrix& matrix, double x, double y,
                                               Point& resultPoint) {
    transformCoords(Matrix2D::of(matrix), x, y).copyTo(resultPoint);
    return resultPoint;
}

std::shared_ptr<MatrixUtil::Point> MatrixUtil::transformCoords(
    const Matrix& matrix, double x, double y, const std::shared_ptr<Point>& resultPoint) {
    auto result = givenOrNew(resultPoint);
    transformCoords(matrix, x, y, *result);
    return result;
}

MatrixUtil::Vector3D& MatrixUtil::transformCoords3D(const Matrix3D& matrix, double x, double y,
                                                    double z, Vector3D& resultPoint) {
    std::array<double, 16> m;
    matrix.copyRawDataTo(m);
    // Each result takes every fourth number, since the raw data runs by columns; 12 to 15 are
    // added unscaled because the input's w counts as 1. A caller that wants a perspective
    // projection has to divide by resultPoint.w itself.
    resultPoint.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    resultPoint.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    resultPoint.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    resultPoint.w = m[3] * x + m[7] * y + m[11] * z + m[15];
    return resultPoint;
}

std::shared_ptr<MatrixUtil::Vector3D> MatrixUtil::transformCoords3D(
    const Matrix3D& matrix, double x, double y, double z,
    const std::shared_ptr<Vector3D>& resultPoint) {
    auto result = givenOrNew(resultPoint);
    transformCoords3D(matrix, x, y, z, *result);
    return result;
}

void MatrixUtil::skew(Matrix2D& matrix, double skewX, double skewY) {
    const double sx = std::sin(skewX), cx = std::cos(skewX);
    const double sy = std::sin(skewY), cy = std::cos(skewY);
    // All six results need the old values, hence the copy.
    const Matrix2D m = matrix;
    // The skew comes last, so it moves the translation too: with skewX = π/2 and skewY = 0, a
    // translation of (0, 10) becomes (-10, 0), up to rounding.
    matrix = {m.a * cy - m.b * sx, m.a * sy + m.b * cx,   m.c * cy - m.d * sx,
              m.c * sy + m.d * cx, m.tx * cy - m.ty * sx, m.tx * sy + m.ty * cx};
}

void MatrixUtil::skew(Matrix& matrix, double skewX, double skewY) {
    // Here m is a Matrix2D, so the inner call picks the value overload; passing the host matrix
    // instead would call this method again without end.
    onValue(matrix, [&](Matrix2D& m) { skew(m, skewX, skewY); });
}

void MatrixUtil::prependMatrix(Matrix& base, const Matrix& prep) {
    // prep is read in full before base is written, which is what lets both be one object.
    const auto p = Matrix2D::of(prep);
    onValue(base, [&](Matrix2D& m) { prependMatrix(m, p); });
}

void MatrixUtil::prependTranslation(Matrix2D& matrix, double tx, double ty) {
    // The offset is given in the matrix's own coordinates, so it is scaled and turned first: with
    // a = 2, c = 0 and tx = 10, prepending 3 gives 16. No copy is needed, because a to d stay
    // unchanged and each line reads only the translation part it writes.
    matrix.tx = matrix.tx + (matrix.a * tx + matrix.c * ty);
    matrix.ty = matrix.ty + (matrix.b * tx + matrix.d * ty);
}

void MatrixUtil::prependTranslation(Matrix& matrix, double tx, double ty) {
    onValue(matrix, [&](Matrix2D& m) { prependTranslation(m, tx, ty); });
}

void MatrixUtil::prependScale(Matrix2D& matrix, double sx, double sy) {
    // sx scales the column a, b and sy the column c, d. The translation stays, because points are
    // scaled before the matrix moves them.
    matrix.a *= sx;
    matrix.b *= sx;
    matrix.c *= sy;
    matrix.d *= sy;
}

void MatrixUtil::prependScale(Matrix& matrix, double sx, double sy) {
    onValue(matrix, [&](Matrix2D& m) { prependScale(m, sx, sy); });
}

void MatrixUtil::prependRotation(Matrix2D& matrix, double angle) {
    const double s = std::sin(angle), k = std::cos(angle);
    // The new a and b are needed beside the old ones for c and d, so the sums read from a copy.
    const Matrix2D m = matrix;
    // On the identity, an angle of π/2 gives a = 0, b = 1, c = -1, d = 0, up to rounding, which
    // takes (1, 0) to (0, 1). The translation is carried over, since the rotation happens around
    // the matrix's own origin.
    matrix = {
        k * m.a + s * m.c, k * m.b + s * m.d, k * m.c - s * m.a, k * m.d - s * m.b, m.tx, m.ty};
}

void MatrixUtil::prependRotation(Matrix& matrix, double angle) {
    onValue(matrix, [&](Matrix2D& m) { prependRotation(m, angle); });
}

void MatrixUtil::prependSkew(Matrix2D& matrix, double skewX, double skewY) {
    const double sx = std::sin(skewX), cx = std::cos(skewX);
    const double sy = std::sin(skewY), cy = std::cos(skewY);
    const Matrix2D m = matrix;
    // skewY alone shapes a and b, skewX alone c and d. With equal angles these are the sums of
    // prependRotation. Unlike in skew, the translation is kept, because the skew applies before
    // it.
    matrix = {cy * m.a + sy * m.c,
              cy * m.b + sy * m.d,
              cx * m.c - sx * m.a,
              cx * m.d - sx * m.b,
              m.tx,
              m.ty};
}

void MatrixUtil::prependSkew(Matrix& matrix, double skewX, double skewY) {
    onValue(matrix, [&](Matrix2D& m) { prependSkew(m, skewX, skewY); });
}

}  // namespace velmora::utils
