/*
 * Changes the six coefficients in place. concat and invert work out a complete new set before
 * setTo stores it, so no result is built from half-updated fields. rotate goes through concat,
 * while scale and translate update the fields directly.
 */
#include "velmora/native/geom/Matrix.h"

#include <cmath>

#include "velmora/native/Number.h"

namespace velmora::native::geom {

std::string Matrix::toString() const {
    return "(a=" + numberToString(a) + ", b=" + numberToString(b) + ", c=" + numberToString(c) +
           ", d=" + numberToString(d) + ", tx=" + numberToString(tx) +
           ", ty=" + numberToString(ty) + ")";
}

void Matrix::setTo(double newA, double newB, double newC, double newD, double newTx, double newTy) {
    a = newA;
    b = newB;
    c = newC;
    d = newD;
    tx = newTx;
    ty = newTy;
}

void Matrix::copyFrom(const Matrix& source) {
    setTo(source.a, source.b, source.c, source.d, source.tx, source.ty);
}

std::shared_ptr<Matrix> Matrix::clone() const {
    return std::make_shared<Matrix>(*this);
}

void Matrix::concat(const Matrix& m) {
    // All of m is read before this matrix is written, for m == *this.
    double ma = m.a, mb = m.b, mc = m.c, md = m.d, mtx = m.tx, mty = m.ty;
    setTo(a * ma + b * mc, a * mb + b * md, c * ma + d * mc, c * mb + d * md,
          tx * ma + ty * mc + mtx, tx * mb + ty * md + mty);
}

void Matrix::invert() {
    double det = a * d - b * c;
    if (det == 0) {
        setTo(0, 0, 0, 0, -tx, -ty);
        return;
    }
    double ia = d / det;
    double ib = -b / det;
    double ic = -c / det;
    double id = a / det;
    // The new shift is the old one negated and sent through the inverted linear part. With a scale
    // of 2 and tx 10, ia is 0.5 and tx becomes -5, so 3 maps to 16 and back to 3.
    setTo(ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty));
}

// Multiplies everything that feeds x by sx and everything that feeds y by sy, the shift included:
// tx 10 scaled by 2 becomes 20.
void Matrix::scale(double sx, double sy) {
    a *= sx;
    b *= sy;
    c *= sx;
    d *= sy;
    tx *= sx;
    ty *= sy;
}

void Matrix::rotate(double angle) {
    double cosA = std::cos(angle);
    double sinA = std::sin(angle);
    concat(Matrix(cosA, sinA, -sinA, cosA, 0, 0));
}

void Matrix::translate(double dx, double dy) {
    tx += dx;
    ty += dy;
}

std::shared_ptr<Point> Matrix::transformPoint(const Point& point) const {
    return std::make_shared<Point>(a * point.x + c * point.y + tx, b * point.x + d * point.y + ty);
}

}  // namespace velmora::native::geom
