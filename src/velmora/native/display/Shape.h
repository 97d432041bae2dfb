// A display object that shows vector drawing: its graphics record the
// commands, which the renderer (DisplayListRenderer) turns into pixels.
//
//   auto background = std::make_shared<native::display::Shape>();
//   background->graphics().beginFill(0x000000, 0.8);
#pragma once

#include <algorithm>
#include <cstdint>

#include "velmora/native/display/DisplayObject.h"
#include "velmora/native/display/Graphics.h"

namespace velmora::native::display {

class Shape : public DisplayObject {
public:
    Shape() = default;
    std::string qualifiedClassName() const override { return "native.display::Shape"; }

    Graphics& graphics() { return mGraphics; }
    const Graphics& graphics() const { return mGraphics; }

    std::uint64_t revision() const override {
        return std::max(DisplayObject::revision(), mGraphics.revision());
    }

private:
    Graphics mGraphics;
};

}  // namespace velmora::native::display
