/*
 * Translates the public fields, which hold whatever was assigned, into the bounded values that
 * BoxBlur draws with. Margins and parameters use the same BoxBlur conversions, so subclasses must
 * take both from here to keep them in step.
 */
#include "velmora/native/filters/ShapeGlowFilter.h"

namespace velmora::native::filters {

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
    return BoxBlur::reach(blurX, blurY, quality);
}

BoxBlur::Glow ShapeGlowFilter::glowParameters() const {
    BoxBlur::Glow glow;
    // Drops the bits above red, so 0xFF00FF00 becomes 0x00FF00; opacity comes from alpha alone.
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

}  // namespace velmora::native::filters
