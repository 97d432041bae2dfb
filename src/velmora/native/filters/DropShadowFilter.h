// A shadow of the pixels' shape: a glow (see ShapeGlowFilter) moved `distance`
// pixels in the direction `angle` (degrees, 0 to the right, 90 down), with
// the offset rounded to whole pixels. Inner: the shadow falls inside the
// shape. Knockout leaves the pixels out and keeps the shadow around them;
// hideObject leaves them out and keeps the whole shadow.
//
//   field->setFilters({std::make_shared<native::filters::DropShadowFilter>(4, 45)});
#pragma once

#include <cstdint>

#include "velmora/native/filters/ShapeGlowFilter.h"

namespace velmora::native::filters {

class DropShadowFilter : public ShapeGlowFilter {
public:
    explicit DropShadowFilter(double initialDistance = 4, double initialAngle = 45,
                              std::uint32_t initialColor = 0, double initialAlpha = 1,
                              double initialBlurX = 4, double initialBlurY = 4,
                              double initialStrength = 1, int initialQuality = 1,
                              bool initialInner = false, bool initialKnockout = false,
                              bool initialHideObject = false)
        : ShapeGlowFilter(initialColor, initialAlpha, initialBlurX, initialBlurY, initialStrength,
                          initialQuality, initialInner, initialKnockout),
          distance(initialDistance),
          angle(initialAngle),
          hideObject(initialHideObject) {}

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

}  // namespace velmora::native::filters
