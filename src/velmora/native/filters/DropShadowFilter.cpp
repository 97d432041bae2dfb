/*
 * Adds a move to the shared glow: distance and angle become a whole-pixel offset, which apply
 * passes to BoxBlur::glow and margins adds to the blur's reach. Both go through offsetX and
 * offsetY, so the room and the drawn shift agree.
 */
#include "velmora/native/filters/DropShadowFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "velmora/native/filters/BoxBlur.h"

namespace velmora::native::filters {

namespace {

// An offset in whole pixels, held to a range that any canvas fits in.
std::int32_t wholePixels(double value) {
    // Clamping can't tame NaN, so values that aren't finite mean no move.
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int32_t>(std::lround(std::clamp(value, -16384.0, 16384.0)));
}

}  // namespace

std::optional<double> DropShadowFilter::property(std::string_view name) const {
    if (name == "distance") return distance;
    if (name == "angle") return angle;
    if (name == "hideObject") return hideObject ? 1 : 0;
    return glowProperty(name);
}

std::shared_ptr<BitmapFilter> DropShadowFilter::clone() const {
    return std::make_shared<DropShadowFilter>(*this);
}

std::int32_t DropShadowFilter::offsetX() const {
    // A distance of 4 at 45 degrees gives 2.83, rounded to 3.
    return wholePixels(distance * std::cos(angle * std::numbers::pi / 180));
}

std::int32_t DropShadowFilter::offsetY() const {
    return wholePixels(distance * std::sin(angle * std::numbers::pi / 180));
}

BitmapFilter::Margins DropShadowFilter::margins() const {
    const Margins blur = glowMargins();
    if (inner) return blur;
    const std::int32_t dx = offsetX(), dy = offsetY();
    // Only the side the shadow moves towards grows: a reach of 2 with offsets of 3 gives 2 left
    // and top, 5 right and bottom.
    return {blur.left + std::max(-dx, 0), blur.top + std::max(-dy, 0), blur.right + std::max(dx, 0),
            blur.bottom + std::max(dy, 0)};
}

void DropShadowFilter::apply(const display::PixelCanvas& canvas, const Area& area) const {
    BoxBlur::Glow glow = glowParameters();
    glow.offsetX = offsetX();
    glow.offsetY = offsetY();
    glow.hideObject = hideObject;
    BoxBlur::glow(canvas, area, glow);
}

}  // namespace velmora::native::filters
