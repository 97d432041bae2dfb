/*
 * Averages premultiplied pixels with a running box sum and builds the glow on top of that blur.
 * The static helpers turn sizes and quality into a radius and a pass count; blur then runs boxLine
 * in place over the rows and columns of the area, once per pass. glow first takes the area's alpha
 * into a mask of its own, blurs that mask with the same code, and only then mixes the coloured
 * result into the canvas, so each source pixel is read before it is replaced.
 */
#include "velmora/native/filters/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::native::filters {

namespace {

// One box pass over `count` values `step` apart, each 4 channels of 8 bits.
void boxLine(std::uint32_t* first, std::int32_t count, std::int32_t step, std::int32_t radius,
             std::vector<std::uint32_t>& copy) {
    // The results overwrite the line while later steps still need its old values, above all to
    // subtract what was added earlier, so the sums read from this copy.
    copy.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        copy[static_cast<std::size_t>(i)] = first[static_cast<std::int64_t>(i) * step];
    const std::uint32_t width = 2 * static_cast<std::uint32_t>(radius) + 1;
    std::uint32_t sums[4] = {0, 0, 0, 0};
    // Positions off the line are skipped both on entry and on exit, so they count as transparent
    // and the sums stay balanced. A sign of -1 becomes a large unsigned factor, and the
    // wrap-around of unsigned arithmetic makes that an exact subtraction.
    auto add = [&](std::int32_t i, int sign) {
        if (i < 0 || i >= count) return;
        const std::uint32_t p = copy[static_cast<std::size_t>(i)];
        for (int c = 0; c < 4; ++c)
            sums[c] += static_cast<std::uint32_t>(sign) * ((p >> (8 * c)) & 0xFF);
    };
    for (std::int32_t i = 0; i < radius; ++i)
        add(i, 1);
    for (std::int32_t i = 0; i < count; ++i) {
        add(i + radius, 1);
        std::uint32_t out = 0;
        // Divides by the full width even near the ends, with half of it added for rounding. For
        // radius 1 and channel values 255, 0, 0 the results are 85, 85, 0. A result can't exceed
        // 255, so it never spills into the next channel.
        for (int c = 0; c < 4; ++c)
            out |= ((sums[c] + width / 2) / width) << (8 * c);
        first[static_cast<std::int64_t>(i) * step] = out;
        add(i - radius, -1);
    }
}

}  // namespace

std::int32_t BoxBlur::radiusFor(double blur) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(blur >= 2)) return 0;
    // The cap comes before the cast, so an infinite size becomes 255 and doesn't overflow the
    // integer.
    return static_cast<std::int32_t>(std::min(std::floor(blur / 2), 255.0));
}

std::int32_t BoxBlur::passesFor(int quality) {
    return std::clamp(quality, 0, 15);
}

BitmapFilter::Margins BoxBlur::reach(double blurX, double blurY, int quality) {
    const std::int32_t passes = passesFor(quality);
    // Each pass spreads by one more radius: a size of 6 at quality 2 gives 3 x 2 = 6 pixels.
    const std::int32_t x = radiusFor(blurX) * passes;
    const std::int32_t y = radiusFor(blurY) * passes;
    return {x, y, x, y};
}

void BoxBlur::blur(const display::PixelCanvas& canvas, const BitmapFilter::Area& area,
                   std::int32_t radiusX, std::int32_t radiusY, std::int32_t passes) {
    const std::int32_t width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    // One buffer serves every line, so it isn't allocated anew for each.
    std::vector<std::uint32_t> copy;
    for (std::int32_t pass = 0; pass < passes; ++pass) {
        if (radiusX > 0) {
            for (std::int32_t y = area.top; y < area.bottom; ++y)
                boxLine(canvas.row(y) + area.left, width, 1, radiusX, copy);
        }
        if (radiusY > 0) {
            // The columns average what the row step has just written, which together gives the
            // rectangular box.
            for (std::int32_t x = area.left; x < area.right; ++x)
                boxLine(canvas.row(area.top) + x, height, canvas.stride, radiusY, copy);
        }
    }
}

void BoxBlur::glow(const display::PixelCanvas& canvas, const BitmapFilter::Area& area,
                   const Glow& glow) {
    const std::int32_t width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    // The shape (inner: the outside of it) as alpha alone, blurred.
    std::vector<std::uint32_t> mask(static_cast<std::size_t>(width) * height);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* row = canvas.row(area.top + y) + area.left;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t a = row[x] >> 24;
            // Only the top byte is filled. Inner glows blur the inverted alpha, so coverage seeps
            // from outside the shape inwards.
            mask[static_cast<std::size_t>(y) * width + x] = (glow.inner ? 255 - a : a) << 24;
        }
    }
    const display::PixelCanvas maskCanvas{mask.data(), width, height, width};
    blur(maskCanvas, {0, 0, width, height}, glow.radiusX, glow.radiusY, glow.passes);

    // NaN is tested first because max and clamp don't reliably remove it.
    const double strength = std::isnan(glow.strength) ? 0 : std::max(glow.strength, 0.0);
    const double alpha = std::isnan(glow.alpha) ? 0 : std::clamp(glow.alpha, 0.0, 1.0);
    const std::uint32_t red = glow.color >> 16 & 0xFF, green = glow.color >> 8 & 0xFF,
                        blue = glow.color & 0xFF;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint32_t* row = canvas.row(area.top + y) + area.left;
        // Looks backwards: a pixel takes the mask value that lies one offset before it, so a
        // positive offset moves the copy right and down. Lookups beyond the mask count as outside
        // the shape, which means 255 for inner and 0 otherwise.
        const std::int32_t sy = y - glow.offsetY;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t sx = x - glow.offsetX;
            const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < height;
            const double shape =
                inside ? static_cast<double>(mask[static_cast<std::size_t>(sy) * width + sx] >> 24)
                       : (glow.inner ? 255.0 : 0.0);
            const std::uint32_t source = row[x];
            const double sourceAlpha = static_cast<double>(source >> 24);
            // Strength acts before the cap: a shape of 100 becomes 200 at strength 2 and 255 at
            // strength 3.
            double g = std::min(255.0, shape * strength);
            // Scaling by the source's alpha keeps an inner glow within the shape, fading along its
            // soft edge.
            if (glow.inner) g = g * sourceAlpha / 255;
            const double ga = g * alpha / 255;  // the glow's coverage, 0 to 1
            const double glowPixel[4] = {blue * ga, green * ga, red * ga, 255 * ga};
            // How much of the source shows, and how much of the glow.
            double keep = 1, show = 1;
            // Inner glows lie over the source, outer ones under it. For a plain outer glow with ga
            // 0.5 behind a source alpha of 51, show is 0.8 and the resulting alpha is 51 + 127.5 x
            // 0.8 = 153. When both flags are set on an outer glow, knockout wins over hideObject.
            if (glow.inner) {
                keep = glow.knockout || glow.hideObject ? 0 : 1 - ga;
            } else if (glow.knockout) {
                keep = 0, show = 1 - sourceAlpha / 255;
            } else if (glow.hideObject) {
                keep = 0;
            } else {
                show = 1 - sourceAlpha / 255;
            }
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const double value =
                    static_cast<double>(source >> (8 * c) & 0xFF) * keep + glowPixel[c] * show;
                out |= static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 255.0)))
                       << (8 * c);
            }
            row[x] = out;
        }
    }
}

}  // namespace velmora::native::filters
