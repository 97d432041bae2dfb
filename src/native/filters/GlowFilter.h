// A glow of one colour around the pixels' shape: their alpha, blurred as
// BlurFilter blurs, multiplied by `strength` (capped at opaque) and by
// `alpha`, in `color`, under the pixels. Inner: the glow lies inside the
// shape's edge instead, over the pixels. Knockout: the pixels themselves are
// left out, only the glow remains.
//
//   field->setFilters({std::make_shared<native::filters::GlowFilter>(0xFFFF00, 1, 10, 10, 2)});
#pragma once

#include <cstdint>

#include "native/filters/BitmapFilter.h"

namespace native::filters {

class GlowFilter : public BitmapFilter {
public:
    explicit GlowFilter(std::uint32_t color = 0xFF0000, double alpha = 1, double blurX = 6,
                        double blurY = 6, double strength = 2, int quality = 1, bool inner = false,
                        bool knockout = false)
        : color(color),
          alpha(alpha),
          blurX(blurX),
          blurY(blurY),
          strength(strength),
          quality(quality),
          inner(inner),
          knockout(knockout) {}

    std::string qualifiedClassName() const override { return "native.filters::GlowFilter"; }
    std::optional<double> property(std::string_view name) const override;
    std::shared_ptr<BitmapFilter> clone() const override;
    Margins margins() const override;
    void apply(const display::PixelCanvas& canvas, const Area& area) const override;

    std::uint32_t color;
    double alpha;
    double blurX;
    double blurY;
    double strength;
    int quality;
    bool inner;
    bool knockout;
};

}  // namespace native::filters
