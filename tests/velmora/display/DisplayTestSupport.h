// Display objects that the drawing tests place on their stages.
//
//   sprite->addChild(displaytest::quadAt(10, 20, 4, 4, 0xFF0000));
#pragma once

#include <cstdint>
#include <memory>

#include "velmora/display/Quad.h"

namespace displaytest {

// A quad of w × h in one colour with its top left corner at (x, y).
inline std::shared_ptr<velmora::display::Quad> quadAt(double x, double y, double w, double h,
                                                      std::uint32_t color,
                                                      bool premultiplied = true) {
    auto quad = std::make_shared<velmora::display::Quad>(w, h, color, premultiplied);
    quad->setX(x);
    quad->setY(y);
    return quad;
}

}  // namespace displaytest
