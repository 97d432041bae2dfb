/*
 * Turns blurX, blurY and quality into radii and passes through BoxBlur, both for margins and for
 * apply, so the room reported matches how far the drawn blur spreads. An unknown property name
 * gives nullopt, not an error.
 */
#include "velmora/native/filters/BlurFilter.h"

#include "velmora/native/filters/BoxBlur.h"

namespace velmora::native::filters {

std::optional<double> BlurFilter::property(std::string_view name) const {
    if (name == "blurX") return blurX;
    if (name == "blurY") return blurY;
    if (name == "quality") return quality;
    return std::nullopt;
}

std::shared_ptr<BitmapFilter> BlurFilter::clone() const {
    return std::make_shared<BlurFilter>(*this);
}

BitmapFilter::Margins BlurFilter::margins() const {
    return BoxBlur::reach(blurX, blurY, quality);
}

void BlurFilter::apply(const display::PixelCanvas& canvas, const Area& area) const {
    BoxBlur::blur(canvas, area, BoxBlur::radiusFor(blurX), BoxBlur::radiusFor(blurY),
                  BoxBlur::passesFor(quality));
}

}  // namespace velmora::native::filters
