// The host's 2D affine matrix (a, b, c, d, tx, ty), public doubles. It maps a
// point (x, y) to (a·x + c·y + tx, b·x + d·y + ty). Points are row vectors, so
// m.concat(n) makes m apply first and n after it. Angles are in radians.
//
//   native::geom::Matrix m;            // identity
//   m.scale(2, 2);
//   m.rotate(std::numbers::pi / 2);    // scale first, then rotate
//   auto p = m.transformPoint(native::geom::Point(1, 0));   // about (0, 2)
#pragma once

#include <memory>
#include <string>

#include "velmora/native/Object.h"
#include "velmora/native/geom/Point.h"

namespace velmora::native::geom {

class Matrix : public Object {
public:
    explicit Matrix(double initialA = 1, double initialB = 0, double initialC = 0,
                    double initialD = 1, double initialTx = 0, double initialTy = 0)
        : a(initialA), b(initialB), c(initialC), d(initialD), tx(initialTx), ty(initialTy) {}

    std::string qualifiedClassName() const override { return "native.geom::Matrix"; }
    // "(a=1, b=0, c=0, d=1, tx=0, ty=0)".
    std::string toString() const override;

    void identity() { setTo(1, 0, 0, 1, 0, 0); }
    void setTo(double newA, double newB, double newC, double newD, double newTx, double newTy);
    void copyFrom(const Matrix& source);
    std::shared_ptr<Matrix> clone() const;

    // This matrix's transformation followed by m's (this becomes this × m).
    // m may be this matrix itself.
    void concat(const Matrix& m);
    // The inverse transformation. A singular matrix (determinant 0) has none:
    // it becomes a = b = c = d = 0 with tx and ty negated, a finite matrix that
    // sends every point to one place, instead of infinities and NaNs.
    void invert();
    // Each followed by the current transformation: scale about the origin,
    // rotation by angle radians (x axis towards y axis), shift.
    void scale(double sx, double sy);
    void rotate(double angle);
    void translate(double dx, double dy);

    // The image of a point, as a new point.
    std::shared_ptr<Point> transformPoint(const Point& point) const;

    double a;
    double b;
    double c;
    double d;
    double tx;
    double ty;
};

}  // namespace velmora::native::geom
