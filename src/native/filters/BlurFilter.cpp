/*
 * Blurs an area of a canvas by handing it to BoxBlur. margins and apply derive radii and passes
 * from the same fields with the same helpers, and must stay in step so that the reported room
 * matches the blur.
 */
#include "native/filters/BlurFilter.h"

#include "native/filters/BoxBlur.h"

namespace native::filters {

std::optional<double> BlurFilter::property(std::string_view name) const {
    if (name == "blurX") return blurX;
    if (name == "blurY") return blurY;
    if (name == "quality") return quality;
    return std::nullopt;
}

std::shared_ptr<BitmapFilter> BlurFilter::clone() const {
    return std::make_shared<BlurFilter>(*this);
}

// Each pass can spread pixels by one radius: radius 2 with 3 passes reports 6 pixels on a side.
BitmapFilter::Margins BlurFilter::margins() const {
    const std::int32_t passes = BoxBlur::passesFor(quality);
    const std::int32_t x = BoxBlur::radiusFor(blurX) * passes;
    const std::int32_t y = BoxBlur::radiusFor(blurY) * passes;
    return {x, y, x, y};
}

void BlurFilter::apply(const display::PixelCanvas& canvas, const Area& area) const {
    BoxBlur::blur(canvas, area, BoxBlur::radiusFor(blurX), BoxBlur::radiusFor(blurY),
                  BoxBlur::passesFor(quality));
}

}  // namespace native::filters
