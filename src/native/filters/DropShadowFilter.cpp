/*
 * Draws a drop shadow as a BoxBlur glow with an offset. Distance and angle become a whole-pixel
 * offset, which margins uses to report the room needed and apply uses to place the shadow. Both
 * take it from offsetX and offsetY, so they agree on the rounding.
 */
#include "native/filters/DropShadowFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "native/filters/BoxBlur.h"

namespace native::filters {

namespace {

// An offset in whole pixels, held to a range that any canvas fits in.
std::int32_t wholePixels(double value) {
    // NaN would pass through clamp and leave lround without a defined result. Infinities also give
    // 0, not the limit.
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int32_t>(std::lround(std::clamp(value, -16384.0, 16384.0)));
}

}  // namespace

std::optional<double> DropShadowFilter::property(std::string_view name) const {
    if (name == "distance") return distance;
    if (name == "angle") return angle;
    if (name == "color") return color;
    if (name == "alpha") return alpha;
    if (name == "blurX") return blurX;
    if (name == "blurY") return blurY;
    if (name == "strength") return strength;
    if (name == "quality") return quality;
    if (name == "inner") return inner ? 1 : 0;
    if (name == "knockout") return knockout ? 1 : 0;
    if (name == "hideObject") return hideObject ? 1 : 0;
    return std::nullopt;
}

std::shared_ptr<BitmapFilter> DropShadowFilter::clone() const {
    return std::make_shared<DropShadowFilter>(*this);
}

// Distance 4 at 45 degrees gives 2.83 on both axes, rounded to 3. At 90 degrees the tiny remainder
// of the cosine rounds away to 0.
std::int32_t DropShadowFilter::offsetX() const {
    return wholePixels(distance * std::cos(angle * std::numbers::pi / 180));
}

std::int32_t DropShadowFilter::offsetY() const {
    return wholePixels(distance * std::sin(angle * std::numbers::pi / 180));
}

BitmapFilter::Margins DropShadowFilter::margins() const {
    // An inner shadow stays within the shape, so it needs no extra room.
    if (inner) return {};
    const std::int32_t passes = BoxBlur::passesFor(quality);
    const std::int32_t x = BoxBlur::radiusFor(blurX) * passes;
    const std::int32_t y = BoxBlur::radiusFor(blurY) * passes;
    const std::int32_t dx = offsetX(), dy = offsetY();
    // Left, top, right, bottom: the offset widens only the sides it points to. With x and y of 6
    // and an offset of 3, 3 this gives 6, 6, 9, 9.
    return {x + std::max(-dx, 0), y + std::max(-dy, 0), x + std::max(dx, 0), y + std::max(dy, 0)};
}

void DropShadowFilter::apply(const display::PixelCanvas& canvas, const Area& area) const {
    BoxBlur::Glow glow;
    // Keeps the 24 colour bits; opacity comes from alpha alone.
    glow.color = color & 0xFFFFFF;
    glow.alpha = alpha;
    glow.strength = strength;
    glow.radiusX = BoxBlur::radiusFor(blurX);
    glow.radiusY = BoxBlur::radiusFor(blurY);
    glow.passes = BoxBlur::passesFor(quality);
    glow.offsetX = offsetX();
    glow.offsetY = offsetY();
    glow.inner = inner;
    glow.knockout = knockout;
    glow.hideObject = hideObject;
    BoxBlur::glow(canvas, area, glow);
}

}  // namespace native::filters
