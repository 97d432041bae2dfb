// A bitmap filter: an effect that a text field applies to its drawn text, on
// the CPU, in the pixels of the target (sizes are target pixels whatever the
// field's scale). Filters have public fields, as the host's have properties,
// and answer their numeric properties by name.
//
//   auto glow = std::make_shared<native::filters::GlowFilter>(0xFF0000, 1, 8, 8);
//   glow->property("blurX");   // 8; a name that the filter lacks gives nullopt
//   field->setFilters({glow});
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "velmora/native/Object.h"
#include "velmora/native/display/PixelCanvas.h"

namespace velmora::native::filters {

class BitmapFilter : public Object {
public:
    // Pixels that a filter may add around what it is given, on each side.
    struct Margins {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    // A region of a canvas: columns [left, right), rows [top, bottom).
    struct Area {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    std::string qualifiedClassName() const override { return "native.filters::BitmapFilter"; }

    // A numeric property by name (Booleans as 0 or 1), or nullopt.
    virtual std::optional<double> property(std::string_view name) const = 0;
    virtual std::shared_ptr<BitmapFilter> clone() const = 0;
    virtual Margins margins() const = 0;
    // Applies the effect to the canvas's pixels inside the area, which holds
    // the content with room for margins() around it; pixels outside it count
    // as transparent and are not changed.
    virtual void apply(const display::PixelCanvas& canvas, const Area& area) const = 0;

protected:
    BitmapFilter() = default;
};

}  // namespace velmora::native::filters
