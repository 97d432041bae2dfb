/*
 * Connects the filter interface to the inherited glow helpers and leaves both offsets at their
 * default of 0, so the glow stays in line with the shape.
 */
#include "velmora/native/filters/GlowFilter.h"

namespace velmora::native::filters {

std::optional<double> GlowFilter::property(std::string_view name) const {
    return glowProperty(name);
}

std::shared_ptr<BitmapFilter> GlowFilter::clone() const {
    return std::make_shared<GlowFilter>(*this);
}

BitmapFilter::Margins GlowFilter::margins() const {
    return glowMargins();
}

void GlowFilter::apply(const display::PixelCanvas& canvas, const Area& area) const {
    BoxBlur::glow(canvas, area, glowParameters());
}

}  // namespace velmora::native::filters
