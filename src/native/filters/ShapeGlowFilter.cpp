/*
 * Supplies what filters built on a glow have in common: lookup of settings by name, margins and
 * the parameters for BoxBlur. Margins and parameters share their radii and passes, so they must
 * change together.
 */
#include "native/filters/ShapeGlowFilter.h"

namespace native::filters {

// An empty result means the name is not one of the shared settings.
std::optional<double> ShapeGlowFilter::glowProperty(std::string_view name) const {
    if (name == "color") return color;
    if (name == "alpha") return alpha;
    if (name == "blurX") return blurX;
    if (name == "blurY") return blurY;
    if (name == "strength") return strength;
    if (name == "quality") return quality;
    if (name == "inner") return inner ? 1 : 0;
    if (name == "knockout") return knockout ? 1 : 0;
    return std::nullopt;
}

BitmapFilter::Margins ShapeGlowFilter::glowMargins() const {
    if (inner) return {};
    const std::int32_t passes = BoxBlur::passesFor(quality);
    const std::int32_t x = BoxBlur::radiusFor(blurX) * passes;
    const std::int32_t y = BoxBlur::radiusFor(blurY) * passes;
    return {x, y, x, y};
}

// Leaves the offset and hideObject at Glow's defaults, so a filter that has them must set them on
// the result.
BoxBlur::Glow ShapeGlowFilter::glowParameters() const {
    BoxBlur::Glow glow;
    glow.color = color & 0xFFFFFF;
    glow.alpha = alpha;
    glow.strength = strength;
    glow.radiusX = BoxBlur::radiusFor(blurX);
    glow.radiusY = BoxBlur::radiusFor(blurY);
    glow.passes = BoxBlur::passesFor(quality);
    glow.inner = inner;
    glow.knockout = knockout;
    return glow;
}

}  // namespace native::filters
