// A shadow of the pixels' shape: a glow (see ShapeGlowFilter) moved `distance`
// pixels in the direction `angle` (degrees, 0 to the right, 90 down), with
// the offset rounded to whole pixels. Inner: the shadow falls inside the
// shape. Knockout leaves the pixels out and keeps the shadow around them;
// hideObject leaves them out and keeps the whole shadow.
//
//   field->setFilters({std::make_shared<native::filters::DropShadowFilter>(4, 45)});
#pragma once

#include <cstdint>

#include "native/filters/ShapeGlowFilter.h"

namespace native::filters {

class DropShadowFilter : public ShapeGlowFilter {
public:
    explicit DropShadowFilter(double distance = 4, double angle = 45, std::uint32_t color = 0,
                              double alpha = 1, double blurX = 4, double blurY = 4,
                              double strength = 1, int quality = 1, bool inner = false,
                              bool knockout = false, bool hideObject = false)
        : ShapeGlowFilter(color, alpha, blurX, blurY, strength, quality, inner, knockout),
          distance(distance),
          angle(angle),
          hideObject(hideObject) {}

    std::string qualifiedClassName() const override { return "native.filters::DropShadowFilter"; }
    std::optional<double> property(std::string_view name) const override;
    std::shared_ptr<BitmapFilter> clone() const override;
    Margins margins() const override;
    void apply(const display::PixelCanvas& canvas, const Area& area) const override;

    // The offset in whole pixels.
    std::int32_t offsetX() const;
    std::int32_t offsetY() const;

    double distance;
    double angle;
    bool hideObject;
};

}  // namespace native::filters
