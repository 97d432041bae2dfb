#include "velmora/utils/MatrixUtil.h"

#include <array>
#include <cmath>

namespace velmora::utils {

namespace {

template <class T>
std::shared_ptr<T> givenOrNew(const std::shared_ptr<T>& given) {
    return given ? given : std::make_shared<T>();
}

}  // namespace

MatrixUtil::Matrix3D& MatrixUtil::convertTo3D(const Matrix& matrix, Matrix3D& resultMatrix) {
    const std::array<double, 16> raw = {matrix.a, matrix.b, 0, 0, matrix.c,  matrix.d,  0, 0,
                                        0,        0,        1, 0, matrix.tx, matrix.ty, 0, 1};
    resultMatrix.copyRawDataFrom(raw);
    return resultMatrix;
}

std::shared_ptr<MatrixUtil::Matrix3D> MatrixUtil::convertTo3D(
    const Matrix& matrix, const std::shared_ptr<Matrix3D>& resultMatrix) {
    auto result = givenOrNew(resultMatrix);
    convertTo3D(matrix, *result);
    return result;
}

MatrixUtil::Matrix& MatrixUtil::convertTo2D(const Matrix3D& matrix3D, Matrix& resultMatrix) {
    std::array<double, 16> raw;
    matrix3D.copyRawDataTo(raw);
    resultMatrix.a = raw[0];
    resultMatrix.b = raw[1];
    resultMatrix.c = raw[4];
    resultMatrix.d = raw[5];
    resultMatrix.tx = raw[12];
    resultMatrix.ty = raw[13];
    return resultMatrix;
}

std::shared_ptr<MatrixUtil::Matrix> MatrixUtil::convertTo2D(
    const Matrix3D& matrix3D, const std::shared_ptr<Matrix>& resultMatrix) {
    auto result = givenOrNew(resultMatrix);
    convertTo2D(matrix3D, *result);
    return result;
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
    return transformCoords3D(matrix, point.x, point.y, point.z, resultPoint);
}

std::shared_ptr<MatrixUtil::Vector3D> MatrixUtil::transformPoint3D(
    const Matrix3D& matrix, const Vector3D& point, const std::shared_ptr<Vector3D>& resultPoint) {
    return transformCoords3D(matrix, point.x, point.y, point.z, resultPoint);
}

MatrixUtil::Point& MatrixUtil::transformCoords(const Matrix& matrix, double x, double y,
                                               Point& resultPoint) {
    resultPoint.x = matrix.tx + (matrix.a * x + matrix.c * y);
    resultPoint.y = matrix.ty + (matrix.d * y + matrix.b * x);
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

void MatrixUtil::skew(Matrix& matrix, double skewX, double skewY) {
    const double sx = std::sin(skewX), cx = std::cos(skewX);
    const double sy = std::sin(skewY), cy = std::cos(skewY);
    const double a = matrix.a, b = matrix.b, c = matrix.c, d = matrix.d;
    const double tx = matrix.tx, ty = matrix.ty;
    matrix.setTo(a * cy - b * sx, a * sy + b * cx, c * cy - d * sx, c * sy + d * cx,
                 tx * cy - ty * sx, tx * sy + ty * cx);
}

void MatrixUtil::prependMatrix(Matrix& base, const Matrix& prep) {
    const double a = base.a, b = base.b, c = base.c, d = base.d, tx = base.tx, ty = base.ty;
    const double pa = prep.a, pb = prep.b, pc = prep.c, pd = prep.d;
    const double ptx = prep.tx, pty = prep.ty;
    base.setTo(a * pa + c * pb, b * pa + d * pb, a * pc + c * pd, b * pc + d * pd,
               tx + a * ptx + c * pty, ty + b * ptx + d * pty);
}

void MatrixUtil::prependTranslation(Matrix& matrix, double tx, double ty) {
    matrix.tx = matrix.tx + (matrix.a * tx + matrix.c * ty);
    matrix.ty = matrix.ty + (matrix.b * tx + matrix.d * ty);
}

void MatrixUtil::prependScale(Matrix& matrix, double sx, double sy) {
    matrix.setTo(matrix.a * sx, matrix.b * sx, matrix.c * sy, matrix.d * sy, matrix.tx, matrix.ty);
}

void MatrixUtil::prependRotation(Matrix& matrix, double angle) {
    const double s = std::sin(angle), k = std::cos(angle);
    const double a = matrix.a, b = matrix.b, c = matrix.c, d = matrix.d;
    matrix.setTo(k * a + s * c, k * b + s * d, k * c - s * a, k * d - s * b, matrix.tx, matrix.ty);
}

void MatrixUtil::prependSkew(Matrix& matrix, double skewX, double skewY) {
    const double sx = std::sin(skewX), cx = std::cos(skewX);
    const double sy = std::sin(skewY), cy = std::cos(skewY);
    const double a = matrix.a, b = matrix.b, c = matrix.c, d = matrix.d;
    matrix.setTo(cy * a + sy * c, cy * b + sy * d, cx * c - sx * a, cx * d - sx * b, matrix.tx,
                 matrix.ty);
}

}  // namespace velmora::utils
