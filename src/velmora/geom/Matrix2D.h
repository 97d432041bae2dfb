// A 2D affine matrix (a, b, c, d, tx, ty) as a plain value: six doubles, no
// base class, 48 bytes; the identity by default. It maps (x, y) to
// (a·x + c·y + tx, b·x + d·y + ty), and points are row vectors, so m.concat(n)
// applies m first. concat and invert compute exactly what the host's
// native::geom::Matrix computes, so a path through the tree gives the same
// bits in either type. Points are mapped by MatrixUtil::transformCoords.
//
//   velmora::geom::Matrix2D m{2, 0, 0, 2, 10, 0};
//   m.concat(other);                    // m, then other
//   m.invert();
//   m.copyTo(hostMatrix);               // at the API edge
#pragma once

#include "velmora/native/geom/Matrix.h"

namespace velmora::geom {

struct Matrix2D {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static Matrix2D of(const native::geom::Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }
    void copyTo(native::geom::Matrix& m) const { m.setTo(a, b, c, d, tx, ty); }

    void identity() { *this = Matrix2D{}; }

    // This matrix's transformation followed by m's (this becomes this × m);
    // m may be this matrix itself.
    void concat(const Matrix2D& m) {
        const Matrix2D n = m;
        *this = {a * n.a + b * n.c, a * n.b + b * n.d,          c * n.a + d * n.c,
                 c * n.b + d * n.d, tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
    }

    // The inverse transformation; a singular matrix becomes a = b = c = d = 0
    // with tx and ty negated, as the host's does.
    void invert() {
        const double det = a * d - b * c;
        if (det == 0) {
            *this = {0, 0, 0, 0, -tx, -ty};
            return;
        }
        const double ia = d / det;
        const double ib = -b / det;
        const double ic = -c / det;
        const double id = a / det;
        *this = {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }

    friend bool operator==(const Matrix2D&, const Matrix2D&) = default;
};

}  // namespace velmora::geom
