// The host's 2D point: two public doubles. A plain value; where an operation
// hands out a new point (a result object), it lives in std::shared_ptr.
//
//   native::geom::Point p(1, 2);
//   p.setTo(3, 4);   // p.toString() == "(x=3, y=4)"
#pragma once

#include <string>

#include "velmora/native/Object.h"

namespace velmora::native::geom {

class Point : public Object {
public:
    explicit Point(double initialX = 0, double initialY = 0) : x(initialX), y(initialY) {}

    std::string qualifiedClassName() const override { return "native.geom::Point"; }
    // "(x=1, y=2)".
    std::string toString() const override;

    void setTo(double newX, double newY) {
        x = newX;
        y = newY;
    }

    double x;
    double y;
};

}  // namespace velmora::native::geom
