// A glow of one colour around the pixels' shape, under the pixels (see
// ShapeGlowFilter for the fields).
//
//   field->setFilters({std::make_shared<native::filters::GlowFilter>(0xFFFF00, 1, 10, 10, 2)});
#pragma once

#include <cstdint>

#include "velmora/native/filters/ShapeGlowFilter.h"

namespace velmora::native::filters {

class GlowFilter : public ShapeGlowFilter {
public:
    // With the defaults the glow reaches 3 pixels past the shape on each side, and strength 2
    // makes any blurred coverage of 128 or more fully opaque.
    explicit GlowFilter(std::uint32_t initialColor = 0xFF0000, double initialAlpha = 1,
                        double initialBlurX = 6, double initialBlurY = 6,
                        double initialStrength = 2, int initialQuality = 1,
                        bool initialInner = false, bool initialKnockout = false)
        : ShapeGlowFilter(initialColor, initialAlpha, initialBlurX, initialBlurY, initialStrength,
                          initialQuality, initialInner, initialKnockout) {}

    std::string qualifiedClassName() const override { return "native.filters::GlowFilter"; }
    std::optional<double> property(std::string_view name) const override;
    // The copy carries the current settings; later changes to its public fields don't alter this
    // filter.
    std::shared_ptr<BitmapFilter> clone() const override;
    // Computed from the fields at each call, so the answer follows changes to blurX, blurY,
    // quality and inner.
    Margins margins() const override;
    void apply(const display::PixelCanvas& canvas, const Area& area) const override;
};

}  // namespace velmora::native::filters
