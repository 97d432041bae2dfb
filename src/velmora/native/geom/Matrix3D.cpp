/*
 * Keeps a 4 × 4 matrix in one array, where the value at row r and column c has index c * 4 + r.
 * The append and prepend operations come down to setProduct and differ in which side the current
 * matrix takes. determinant and invert share the products gathered in Minors. Checks that can fail
 * run before the first write, so a refused copy, rotation or inversion leaves the data as they
 * were.
 */
#include "velmora/native/geom/Matrix3D.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/RangeError.h"

namespace velmora::native::geom {

namespace {

constexpr std::array<double, 16> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void checkRoom(std::size_t size, std::uint32_t index) {
    // The index is widened before 16 is added, so with a 64-bit size_t a huge index can't wrap
    // past the check. A length of 20 accepts indices up to 4.
    if (static_cast<std::size_t>(index) + 16 > size)
        throw RangeError("16 values from index " + std::to_string(index) +
                             " do not fit a vector of length " + std::to_string(size),
                         0);
}

}  // namespace

Matrix3D::Matrix3D() : mRaw(IDENTITY) {}

void Matrix3D::identity() {
    mRaw = IDENTITY;
}

std::shared_ptr<Matrix3D> Matrix3D::clone() const {
    return std::make_shared<Matrix3D>(*this);
}

void Matrix3D::copyRawDataFrom(std::span<const double> vector, std::uint32_t index,
                               bool transpose) {
    checkRoom(vector.size(), index);
    // The render path moves matrices this way every frame: one block copy
    // in the stored order.
    if (!transpose) {
        std::copy_n(vector.begin() + index, 16, mRaw.begin());
        return;
    }
    // Incoming rows become stored columns: the second incoming value, row 0 and column 1, lands in
    // mRaw[4].
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            mRaw[col * 4 + row] = vector[index + row * 4 + col];
}

void Matrix3D::copyRawDataTo(std::span<double> vector, std::uint32_t index, bool transpose) const {
    checkRoom(vector.size(), index);
    if (!transpose) {
        std::copy_n(mRaw.begin(), 16, vector.begin() + index);
        return;
    }
    // The mirror of the transposed read: mRaw[4] goes to the second place, so writing and reading
    // back with transpose set restores the same matrix.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            vector[index + row * 4 + col] = mRaw[col * 4 + row];
}

void Matrix3D::setProduct(const Raw& lhs, const Raw& rhs) {
    // Either operand may be mRaw itself, so the sums go to a local array; writing straight to mRaw
    // would feed new values into later entries.
    Raw result;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            result[col * 4 + row] = lhs[row] * rhs[col * 4] + lhs[4 + row] * rhs[col * 4 + 1] +
                                    lhs[8 + row] * rhs[col * 4 + 2] +
                                    lhs[12 + row] * rhs[col * 4 + 3];
    mRaw = result;
}

void Matrix3D::append(const Matrix3D& lhs) {
    setProduct(lhs.mRaw, mRaw);
}

void Matrix3D::prepend(const Matrix3D& rhs) {
    setProduct(mRaw, rhs.mRaw);
}

void Matrix3D::appendScale(double xScale, double yScale, double zScale) {
    // The scale stands on the left, so it also stretches a translation already present: 10 along x
    // becomes 20 at xScale 2.
    setProduct({xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zScale, 0, 0, 0, 0, 1}, mRaw);
}

void Matrix3D::appendTranslation(double x, double y, double z) {
    setProduct({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}, mRaw);
}

void Matrix3D::prependTranslation(double x, double y, double z) {
    // Here the shift passes through the current matrix: after a scale of 2, prepending 5 along x
    // moves the result by 10, where appending would move it by 5.
    setProduct(mRaw, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

void Matrix3D::appendRotation(double degrees, const Vector3D& axis, const Vector3D* pivotPoint) {
    double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The negated test also catches a NaN length. It must stay ahead of the pivot's translation,
    // which already changes the matrix.
    if (!(length > 0) || !std::isfinite(length))
        throw ArgumentError("The rotation axis must have a finite length above 0", 0);
    double x = axis.x / length;
    double y = axis.y / length;
    double z = axis.z / length;
    double radians = degrees / 180.0 * std::numbers::pi;
    // For 90 degrees about the z axis c is about 0 and s and t about 1, so the first column below
    // becomes (0, 1, 0): x turns into y.
    double c = std::cos(radians);
    double s = std::sin(radians);
    double t = 1 - c;
    // The axis-angle rotation, column after column.
    Raw rotation = {t * x * x + c,
                    t * x * y + s * z,
                    t * x * z - s * y,
                    0,
                    t * x * y - s * z,
                    t * y * y + c,
                    t * y * z + s * x,
                    0,
                    t * x * z + s * y,
                    t * y * z - s * x,
                    t * z * z + c,
                    0,
                    0,
                    0,
                    0,
                    1};
    // Moves the pivot to the origin, rotates there and moves it back, so the pivot itself stays in
    // place. The order of these three steps matters.
    if (pivotPoint) appendTranslation(-pivotPoint->x, -pivotPoint->y, -pivotPoint->z);
    setProduct(rotation, mRaw);
    if (pivotPoint) appendTranslation(pivotPoint->x, pivotPoint->y, pivotPoint->z);
}

namespace {

// The 2 × 2 minors of the first two columns (a) and of the last two (b), from
// which the determinant and the inverse follow. A matrix's inverse is the
// transpose of its transpose's inverse, so the row formulas serve the columns.
struct Minors {
    // The numbers 0 to 5 stand for the row pairs 01, 02, 03, 12, 13 and 23, in the same order for
    // a and b.
    explicit Minors(const std::array<double, 16>& m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14]) {}

    // Each product pairs two rows in the first columns with the other two rows in the last
    // columns, hence a0 with b5. For a diagonal of 2, 3, 4, 1 only a0 * b5 = 6 x 4 = 24 remains.
    double determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }

    double a0, a1, a2, a3, a4, a5, b0, b1, b2, b3, b4, b5;
};

}  // namespace

double Matrix3D::determinant() const {
    return Minors(mRaw).determinant();
}

bool Matrix3D::invert() {
    const Raw& m = mRaw;
    Minors n(m);
    double det = n.determinant();
    // Only an exact 0 is refused; a tiny determinant still inverts, with very large entries.
    if (det == 0 || !std::isfinite(det)) return false;
    // Each entry is a signed cofactor divided by det. Since m refers to mRaw, the results collect
    // in inv and replace the data only once all are known. For a diagonal of 2, 2, 2, 1 the first
    // entry is 2 x 2 / 8 = 0.5.
    Raw inv = {(m[5] * n.b5 - m[6] * n.b4 + m[7] * n.b3) / det,
               (-m[1] * n.b5 + m[2] * n.b4 - m[3] * n.b3) / det,
               (m[13] * n.a5 - m[14] * n.a4 + m[15] * n.a3) / det,
               (-m[9] * n.a5 + m[10] * n.a4 - m[11] * n.a3) / det,
               (-m[4] * n.b5 + m[6] * n.b2 - m[7] * n.b1) / det,
               (m[0] * n.b5 - m[2] * n.b2 + m[3] * n.b1) / det,
               (-m[12] * n.a5 + m[14] * n.a2 - m[15] * n.a1) / det,
               (m[8] * n.a5 - m[10] * n.a2 + m[11] * n.a1) / det,
               (m[4] * n.b4 - m[5] * n.b2 + m[7] * n.b0) / det,
               (-m[0] * n.b4 + m[1] * n.b2 - m[3] * n.b0) / det,
               (m[12] * n.a4 - m[13] * n.a2 + m[15] * n.a0) / det,
               (-m[8] * n.a4 + m[9] * n.a2 - m[11] * n.a0) / det,
               (-m[4] * n.b3 + m[5] * n.b1 - m[6] * n.b0) / det,
               (m[0] * n.b3 - m[1] * n.b1 + m[2] * n.b0) / det,
               (-m[12] * n.a3 + m[13] * n.a1 - m[14] * n.a0) / det,
               (m[8] * n.a3 - m[9] * n.a1 + m[10] * n.a0) / det};
    mRaw = inv;
    return true;
}

}  // namespace velmora::native::geom
