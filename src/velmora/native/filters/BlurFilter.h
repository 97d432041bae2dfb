// Blurs the pixels: a box of blurX by blurY pixels (rounded down to an odd
// count: a blurX of 4 averages 5 columns, 2 on each side) run `quality` times
// (1 to 15; 0 blurs nothing), so a higher quality comes closer to a gaussian
// blur and spreads further (quality x blur / 2 pixels on each side).
//
//   field->setFilters({std::make_shared<native::filters::BlurFilter>(6, 6, 2)});
#pragma once

#include "velmora/native/filters/BitmapFilter.h"

namespace velmora::native::filters {

class BlurFilter : public BitmapFilter {
public:
    explicit BlurFilter(double initialBlurX = 4, double initialBlurY = 4, int initialQuality = 1)
        : blurX(initialBlurX), blurY(initialBlurY), quality(initialQuality) {}

    std::string qualifiedClassName() const override { return "native.filters::BlurFilter"; }
    std::optional<double> property(std::string_view name) const override;
    std::shared_ptr<BitmapFilter> clone() const override;
    Margins margins() const override;
    void apply(const display::PixelCanvas& canvas, const Area& area) const override;

    double blurX;
    double blurY;
    int quality;
};

}  // namespace velmora::native::filters
