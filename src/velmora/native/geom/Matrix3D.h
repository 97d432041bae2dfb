// The host's 4 × 4 matrix. Its raw data are 16 doubles, column after column
// (r0 to r3 the first column). Column vectors: the matrix maps (x, y, z) to
// x' = r0·x + r4·y + r8·z + r12, y' = r1·x + r5·y + r9·z + r13,
// z' = r2·x + r6·y + r10·z + r14, w' = r3·x + r7·y + r11·z + r15.
// Appending M makes M apply after the current transformation (this becomes
// M · this); prepending makes it apply before (this becomes this · M).
//
//   native::geom::Matrix3D m;                                 // identity
//   m.appendScale(2, 2, 1);
//   m.appendRotation(90, native::geom::Vector3D::Z_AXIS);     // degrees
//   m.appendTranslation(10, 0, 0);
//   std::array<double, 16> raw;
//   m.copyRawDataTo(raw);
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "velmora/native/Object.h"
#include "velmora/native/geom/Vector3D.h"

namespace velmora::native::geom {

class Matrix3D : public Object {
public:
    // The identity.
    Matrix3D();

    std::string qualifiedClassName() const override { return "native.geom::Matrix3D"; }

    void identity();
    void copyFrom(const Matrix3D& source) { mRaw = source.mRaw; }
    std::shared_ptr<Matrix3D> clone() const;

    // Sixteen values from index on, column after column (row after row when
    // transpose is set). RangeError, with the matrix unchanged, when fewer than
    // 16 values follow index.
    void copyRawDataFrom(std::span<const double> vector, std::uint32_t index = 0,
                         bool transpose = false);
    // Writes the sixteen values into vector from index on; RangeError, with the
    // vector unchanged, when it has room for fewer.
    void copyRawDataTo(std::span<double> vector, std::uint32_t index = 0,
                       bool transpose = false) const;

    // lhs after this (this becomes lhs · this); lhs may be this matrix itself.
    void append(const Matrix3D& lhs);
    // rhs before this (this becomes this · rhs); rhs may be this matrix itself.
    void prepend(const Matrix3D& rhs);
    void appendScale(double xScale, double yScale, double zScale);
    void appendTranslation(double x, double y, double z);
    void prependTranslation(double x, double y, double z);
    // A rotation by degrees about axis through pivotPoint (the origin when
    // null), appended. Positive angles turn counter-clockwise seen from the
    // axis's tip towards the origin: about Z_AXIS the x axis turns towards the
    // y axis. The axis is normalised; one of length 0 (or not finite) is an
    // ArgumentError and leaves the matrix unchanged.
    void appendRotation(double degrees, const Vector3D& axis, const Vector3D* pivotPoint = nullptr);

    double determinant() const;
    // Inverts in place and answers true; a matrix whose determinant is 0 or not
    // finite has no inverse: it stays unchanged and the answer is false.
    bool invert();

private:
    using Raw = std::array<double, 16>;
    // this becomes lhs · rhs (either may alias this matrix's data).
    void setProduct(const Raw& lhs, const Raw& rhs);

    Raw mRaw;
};

}  // namespace velmora::native::geom
