/*
 * Turns the glow's settings into a BoxBlur::Glow and lets BoxBlur draw it. The margins come from
 * the same radii and passes as the drawing, so a change to one must be made in the other. Lookups
 * by name give the raw fields.
 */
#include "native/filters/GlowFilter.h"

#include "native/filters/BoxBlur.h"

namespace native::filters {

std::optional<double> GlowFilter::property(std::string_view name) const {
    if (name == "color") return color;
    if (name == "alpha") return alpha;
    if (name == "blurX") return blurX;
    if (name == "blurY") return blurY;
    if (name == "strength") return strength;
    if (name == "quality") return quality;
    // Flags are reported as 1 or 0 because the result is a number.
    if (name == "inner") return inner ? 1 : 0;
    if (name == "knockout") return knockout ? 1 : 0;
    return std::nullopt;
}

std::shared_ptr<BitmapFilter> GlowFilter::clone() const {
    return std::make_shared<GlowFilter>(*this);
}

BitmapFilter::Margins GlowFilter::margins() const {
    // An inner glow lies inside the shape's edge and needs no room around it.
    if (inner) return {};
    const std::int32_t passes = BoxBlur::passesFor(quality);
    const std::int32_t x = BoxBlur::radiusFor(blurX) * passes;
    const std::int32_t y = BoxBlur::radiusFor(blurY) * passes;
    return {x, y, x, y};
}

void GlowFilter::apply(const display::PixelCanvas& canvas, const Area& area) const {
    // The offset and hideObject fields are not set here and keep the defaults of Glow.
    BoxBlur::Glow glow;
    glow.color = color & 0xFFFFFF;
    glow.alpha = alpha;
    glow.strength = strength;
    glow.radiusX = BoxBlur::radiusFor(blurX);
    glow.radiusY = BoxBlur::radiusFor(blurY);
    glow.passes = BoxBlur::passesFor(quality);
    glow.inner = inner;
    glow.knockout = knockout;
    BoxBlur::glow(canvas, area, glow);
}

}  // namespace native::filters
