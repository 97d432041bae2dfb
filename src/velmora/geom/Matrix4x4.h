// A 4 × 4 matrix as a plain value: sixteen doubles, no base class, 128 bytes;
// the identity by default. The raw data are laid out as the host's
// native::geom::Matrix3D lays out its own (column after column, raw[12..14]
// the translation), and points are column vectors, so m.prepend(n) makes n
// apply first (m becomes m · n) and m.append(n) makes n apply last
// (m becomes n · m). Both compute exactly what the host's operations of the
// same name compute, so the render support's 3D stack gives the same bits in
// either type. A 2D matrix becomes one through MatrixUtil::convertTo3D.
//
//   velmora::geom::Matrix4x4 mvp = Matrix4x4::of(hostProjection);
//   mvp.prepend(modelView3D);             // model-view, then projection
//   mvp.copyTo(hostMatrix);               // at the API edge
#pragma once

#include <array>
#include <cstddef>

#include "velmora/native/geom/Matrix3D.h"

namespace velmora::geom {

struct Matrix4x4 {
    using Raw = std::array<double, 16>;

    Raw raw = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 of(const native::geom::Matrix3D& m) {
        Matrix4x4 value;
        m.copyRawDataTo(value.raw);
        return value;
    }
    void copyTo(native::geom::Matrix3D& m) const { m.copyRawDataFrom(raw); }

    void identity() { *this = Matrix4x4{}; }

    // lhs after this (this becomes lhs · this); lhs may be this matrix itself.
    void append(const Matrix4x4& lhs) { raw = product(lhs.raw, raw); }
    // rhs before this (this becomes this · rhs); rhs may be this matrix itself.
    void prepend(const Matrix4x4& rhs) { raw = product(raw, rhs.raw); }

    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;

private:
    // lhs · rhs, each entry summed in the host's order.
    static Raw product(const Raw& lhs, const Raw& rhs) {
        Raw result;
        for (std::size_t col = 0; col < 4; ++col)
            for (std::size_t row = 0; row < 4; ++row)
                result[col * 4 + row] = lhs[row] * rhs[col * 4] + lhs[4 + row] * rhs[col * 4 + 1] +
                                        lhs[8 + row] * rhs[col * 4 + 2] +
                                        lhs[12 + row] * rhs[col * 4 + 3];
        return result;
    }
};

}  // namespace velmora::geom
