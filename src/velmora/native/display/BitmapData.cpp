/*
 * Keeps a bitmap as one row-major vector of straight ARGB values and provides the reading,
 * filling, copying, loading and painting of it. Rectangles are first turned into whole-pixel
 * regions inside the bitmap, so the row loops after that index without further checks. A write
 * that reaches pixels renews mRevision, which lets a renderer see that its copy is stale. Painting
 * takes a longer path: draw makes a premultiplied copy in a scratch buffer, lets
 * DisplayListRenderer paint on it and brings back the values that changed. Disposal empties the
 * vector, so methods test for it before they touch pixels.
 */
#include "velmora/native/display/BitmapData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/EOFError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/DisplayListRenderer.h"
#include "velmora/native/display/DisplayObject.h"
#include "velmora/native/display/nextRevision.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::native::display {

namespace {

constexpr int INVALID_BITMAP_ID = 2015;

// A coordinate rounded to the nearest whole pixel (halves up), held far from
// the integer limits so that sums and differences stay exact.
std::int64_t roundCoordinate(double v) {
    constexpr double LIMIT = 1e12;
    if (std::isnan(v)) return 0;  // callers treat NaN edges as empty first
    // An infinite edge ends up at plus or minus 1e12. Adding 0.5 before floor takes 2.5 to 3 and
    // -2.5 to -2, so halves move the same way on both sides of zero.
    return static_cast<std::int64_t>(std::floor(std::clamp(v, -LIMIT, LIMIT) + 0.5));
}

bool anyNaN(std::initializer_list<double> values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}

// The scratch of one draw: premultiplied pixels and a CPU renderer. One per
// nesting depth, kept for later draws, so a warm draw allocates nothing.
struct DrawScratch {
    std::vector<std::uint32_t> premultiplied;
    DisplayListRenderer renderer;

    // Hands out the scratch of the current depth, then goes one deeper, so a draw started inside
    // another gets a different entry. The depth rises after the allocation, so a failed allocation
    // leaves it as it was. Each call needs one matching leave, also when the drawing throws.
    static DrawScratch& enter() {
        auto& all = stack();
        if (depth() == all.size()) all.push_back(std::make_unique<DrawScratch>());
        return *all[depth()++];
    }
    static void leave() noexcept { --depth(); }

private:
    // Owned one by one: growing the list leaves the outer draws' scratch in place.
    static std::vector<std::unique_ptr<DrawScratch>>& stack() {
        static std::vector<std::unique_ptr<DrawScratch>> all;
        return all;
    }
    static std::size_t& depth() {
        static std::size_t current = 0;
        return current;
    }
};

}  // namespace

BitmapData::BitmapData(std::int32_t width, std::int32_t height, bool transparent,
                       std::uint32_t fillColor)
    : mWidth(width), mHeight(height), mTransparent(transparent) {
    // The area has its own limit: 16384 x 1024 is exactly MAX_PIXELS and passes, while 16384 x
    // 1025 fails although both sides are in range. A refused size throws before memory is
    // reserved.
    if (!validSize(width, height)) {
        throw ArgumentError("Invalid BitmapData size " + std::to_string(width) + " x " +
                                std::to_string(height) + ": each side must be 1 to " +
                                std::to_string(MAX_SIDE) + " pixels and the area at most " +
                                std::to_string(MAX_PIXELS) + " pixels",
                            INVALID_BITMAP_ID);
    }
    mPixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                   storedForm(fillColor));
    mRevision = nextRevision();
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    checkLive();
    // The fill colour 0 is replaced by the next assignment. The pixels are already in stored form
    // for the same transparency, so they need no conversion. The copy keeps the stamp its
    // constructor drew, not this bitmap's.
    auto copy = std::make_shared<BitmapData>(mWidth, mHeight, mTransparent, 0);
    copy->mPixels = mPixels;
    return copy;
}

bool BitmapData::validSize(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE &&
           width * height <= MAX_PIXELS;
}

void BitmapData::checkLive() const {
    if (mDisposed) {
        throw ArgumentError("Invalid BitmapData: the bitmap has been disposed", INVALID_BITMAP_ID);
    }
}

std::int32_t BitmapData::width() const {
    checkLive();
    return mWidth;
}

std::int32_t BitmapData::height() const {
    checkLive();
    return mHeight;
}

bool BitmapData::transparent() const {
    checkLive();
    return mTransparent;
}

std::uint32_t BitmapData::storedForm(std::uint32_t argb) const {
    // In an opaque bitmap 0x00123456 becomes 0xFF123456. In a transparent one the same value
    // becomes 0, while 0x01123456 stays as it is because its alpha is not zero.
    if (!mTransparent) return argb | 0xFF000000u;
    return (argb >> 24) == 0 ? 0u : argb;
}

std::uint32_t BitmapData::getPixel32(std::int32_t x, std::int32_t y) const {
    checkLive();
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    return mPixels[static_cast<std::size_t>(y) * mWidth + x];
}

void BitmapData::setPixel32(std::int32_t x, std::int32_t y, std::uint32_t argb) {
    checkLive();
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    mPixels[static_cast<std::size_t>(y) * mWidth + x] = storedForm(argb);
    mRevision = nextRevision();
}

std::shared_ptr<geom::Rectangle> BitmapData::rect() const {
    checkLive();
    return std::make_shared<geom::Rectangle>(0, 0, mWidth, mHeight);
}

BitmapData::Region BitmapData::clip(const geom::Rectangle& rect) const {
    // Edges are rounded, not the size: x 0.4 with width 1.2 gives edges 0 and 2, hence two
    // columns. A negative width puts right at or before left, and a rectangle beyond the bitmap
    // has both edges clamped to the same border; Region::empty reports both.
    const double x = rect.x, y = rect.y, width = rect.width, height = rect.height;
    // An edge is NaN when an input is, or when infinities of both signs meet.
    if (anyNaN({x, x + width, y, y + height})) return {};
    Region r;
    r.left = static_cast<std::int32_t>(std::clamp<std::int64_t>(roundCoordinate(x), 0, mWidth));
    r.right =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(roundCoordinate(x + width), 0, mWidth));
    r.top = static_cast<std::int32_t>(std::clamp<std::int64_t>(roundCoordinate(y), 0, mHeight));
    r.bottom = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(roundCoordinate(y + height), 0, mHeight));
    return r;
}

void BitmapData::fillRect(const geom::Rectangle& rect, std::uint32_t argb) {
    checkLive();
    const Region r = clip(rect);
    if (r.empty()) return;
    const std::uint32_t value = storedForm(argb);
    for (std::int32_t row = r.top; row < r.bottom; ++row) {
        auto* line = mPixels.data() + static_cast<std::size_t>(row) * mWidth;
        std::fill(line + r.left, line + r.right, value);
    }
    mRevision = nextRevision();
}

void BitmapData::copyPixels(const std::shared_ptr<BitmapData>& source,
                            const geom::Rectangle& sourceRect, const geom::Point& destPoint) {
    const double x = sourceRect.x, y = sourceRect.y, width = sourceRect.width,
                 height = sourceRect.height, destX = destPoint.x, destY = destPoint.y;
    if (!source) throw TypeError::nullReference();
    checkLive();
    source->checkLive();
    if (anyNaN({x, x + width, y, y + height, destX, destY})) return;

    // Source span, then the shift that clipping to each bitmap imposes.
    std::int64_t sx0 = roundCoordinate(x), sy0 = roundCoordinate(y);
    std::int64_t sx1 = roundCoordinate(x + width), sy1 = roundCoordinate(y + height);
    std::int64_t dx0 = roundCoordinate(destX), dy0 = roundCoordinate(destY);
    auto clipAxis = [](std::int64_t& s0, std::int64_t& s1, std::int64_t& d0, std::int64_t sSize,
                       std::int64_t dSize) {
        // Works on one axis: s0 to s1 is the source span and d0 is where it lands. Cutting the
        // start on one side moves the start on the other by the same amount, so pixels stay
        // paired. With a span of -2 to 8, destination 1, source size 10 and destination size 8, d0
        // becomes 3, s0 becomes 0 and s1 becomes min(8, 10, 5) = 5: source columns 0 to 4 land on
        // 3 to 7.
        if (s0 < 0) d0 -= s0, s0 = 0;
        if (d0 < 0) s0 -= d0, d0 = 0;
        s1 = std::min({s1, sSize, s0 + (dSize - d0)});
    };
    clipAxis(sx0, sx1, dx0, source->mWidth, mWidth);
    clipAxis(sy0, sy1, dy0, source->mHeight, mHeight);
    if (sx1 <= sx0 || sy1 <= sy0) return;

    mRevision = nextRevision();
    const auto columns = static_cast<std::size_t>(sx1 - sx0);
    const auto rows = sy1 - sy0;
    // Within one bitmap, rows moving down are copied bottom first so that
    // overlapping regions read their original pixels.
    const bool backwards = source.get() == this && dy0 > sy0;
    for (std::int64_t i = 0; i < rows; ++i) {
        const std::int64_t r = backwards ? rows - 1 - i : i;
        const std::uint32_t* from = source->mPixels.data() + (sy0 + r) * source->mWidth + sx0;
        std::uint32_t* to = mPixels.data() + (dy0 + r) * mWidth + dx0;
        // A sideways shift within one bitmap makes the two spans of a row overlap, which memmove
        // allows and memcpy does not; the row order chosen above cannot help there.
        std::memmove(to, from, columns * sizeof(std::uint32_t));
        if (!mTransparent && source->mTransparent) {
            for (std::size_t c = 0; c < columns; ++c)
                to[c] |= 0xFF000000u;
        }
    }
}

void BitmapData::setPixels(const geom::Rectangle& rect,
                           const std::shared_ptr<utils::ByteArray>& bytes) {
    if (!bytes) throw TypeError::nullReference();
    checkLive();
    const Region r = clip(rect);
    if (r.empty()) return;
    const std::size_t count =
        static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top);
    // Tested before the first write, so a short array leaves pixels and position alone. The count
    // covers the clipped area: a 4 x 4 rectangle with its left half off the bitmap needs 2 x 4
    // pixels, that is 32 bytes.
    if (bytes->bytesAvailable() / 4 < count) {
        throw EOFError::endOfFile(std::to_string(count * 4) + " bytes of pixels needed, " +
                                  std::to_string(bytes->bytesAvailable()) + " available");
    }
    const std::uint8_t* in = bytes->bytes().data() + bytes->position();
    for (std::int32_t row = r.top; row < r.bottom; ++row) {
        auto* line = mPixels.data() + static_cast<std::size_t>(row) * mWidth;
        for (std::int32_t col = r.left; col < r.right; ++col, in += 4) {
            line[col] = storedForm(std::uint32_t{in[0]} << 24 | std::uint32_t{in[1]} << 16 |
                                   std::uint32_t{in[2]} << 8 | in[3]);
        }
    }
    bytes->setPosition(bytes->position() + static_cast<std::uint32_t>(count * 4));
    mRevision = nextRevision();
}

void BitmapData::draw(const std::shared_ptr<Object>& source,
                      const std::shared_ptr<geom::Matrix>& matrix,
                      const std::shared_ptr<Object>& colorTransform,
                      const NullableString& blendMode,
                      const std::shared_ptr<geom::Rectangle>& clipRect, bool smoothing) {
    if (!source) throw TypeError("Error #2007: Parameter source must be non-null.", 2007);
    checkLive();
    const auto* sourceBitmap = dynamic_cast<const BitmapData*>(source.get());
    if (!sourceBitmap && !dynamic_cast<const DisplayObject*>(source.get())) {
        throw ArgumentError(
            "Error #2005: Parameter source is not a display object or bitmap "
            "data (" +
                source->qualifiedClassName() + ").",
            2005);
    }
    if (sourceBitmap) sourceBitmap->checkLive();
    if (colorTransform) {
        throw ArgumentError("Colour transforms are not supported: pass null.", 2005);
    }
    if (blendMode && *blendMode != "normal") {
        throw ArgumentError("Blend mode \"" + *blendMode + "\" is not supported: use \"normal\".",
                            2008);
    }
    if (matrix &&
        !(std::isfinite(matrix->a) && std::isfinite(matrix->b) && std::isfinite(matrix->c) &&
          std::isfinite(matrix->d) && std::isfinite(matrix->tx) && std::isfinite(matrix->ty))) {
        throw ArgumentError(
            "Invalid matrix " + matrix->toString() + ": every entry must be finite.", 2008);
    }
    if (clipRect && !(std::isfinite(clipRect->x) && std::isfinite(clipRect->y) &&
                      std::isfinite(clipRect->width) && std::isfinite(clipRect->height))) {
        throw ArgumentError(
            "Invalid clip rectangle " + clipRect->toString() + ": every entry must be finite.",
            2008);
    }

    // Held for the call: what draws may run user code (a filter, a text
    // layout) that drops the last other owner of this bitmap or the source.
    const auto self = weak_from_this().lock();
    const std::shared_ptr<Object> keepSource = source;
    const geom::Matrix placement = matrix ? *matrix : geom::Matrix();
    const std::optional<geom::Rectangle> clip =
        clipRect ? std::optional<geom::Rectangle>(*clipRect) : std::nullopt;

    // The one conversion to premultiplied pixels and back; pixels whose
    // premultiplied value the drawing left alone keep their straight value.
    // The scratch is per nesting depth: user code that runs during the
    // drawing may draw into another bitmap.
    DrawScratch& scratch = DrawScratch::enter();
    const utils::ScopeGuard leave([]() noexcept { DrawScratch::leave(); });
    std::vector<std::uint32_t>& premultiplied = scratch.premultiplied;
    premultiplied.resize(mPixels.size());
    for (std::size_t i = 0; i < mPixels.size(); ++i)
        premultiplied[i] = premultiply(mPixels[i]);
    const PixelCanvas canvas{premultiplied.data(), mWidth, mHeight, mWidth};
    scratch.renderer.render(canvas, *keepSource, placement, clip ? &*clip : nullptr, smoothing);
    // User code may have disposed this bitmap meanwhile: then nothing is left to write.
    const std::size_t count = std::min(mPixels.size(), premultiplied.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The comparison keeps untouched pixels exact, as the round trip loses detail at low
        // alpha: 0x02640000 premultiplies to 0x02010000, which converts back to 0x02800000, a red
        // of 128 instead of 100.
        if (premultiplied[i] != premultiply(mPixels[i])) {
            mPixels[i] = storedForm(unpremultiply(premultiplied[i]));
        }
    }
    mRevision = nextRevision();
}

// Adding 127 before dividing by 255 rounds to the nearest value: 0x80FF0000 has red (255 * 128 +
// 127) / 255 = 128 and becomes 0x80800000. No colour comes out above its alpha, as Cairo's ARGB32
// format expects.
std::uint32_t BitmapData::premultiply(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 0xFF) return argb;
    if (a == 0) return 0;
    auto channel = [&](int shift) { return ((argb >> shift & 0xFF) * a + 127) / 255 << shift; };
    return a << 24 | channel(16) | channel(8) | channel(0);
}

std::uint32_t BitmapData::unpremultiply(std::uint32_t premultiplied) {
    const std::uint32_t a = premultiplied >> 24;
    if (a == 0xFF || a == 0) return a == 0 ? 0 : premultiplied;
    // Adding a / 2 rounds to nearest, so 0x80800000 gives (128 * 255 + 64) / 128 = 255 and returns
    // to 0x80FF0000. Without the cap at 255, a colour above its alpha would spill into the next
    // channel.
    auto channel = [&](int shift) {
        return std::min<std::uint32_t>(255, ((premultiplied >> shift & 0xFF) * 255 + a / 2) / a)
               << shift;
    };
    return a << 24 | channel(16) | channel(8) | channel(0);
}

void BitmapData::dispose() {
    mDisposed = true;
    mRevision = nextRevision();
    // Swapping with an empty vector gives the memory back at once, where clear would keep the
    // capacity. The size fields stay, but their accessors raise from now on.
    std::vector<std::uint32_t>().swap(mPixels);
}

std::span<const std::uint32_t> BitmapData::pixels() const {
    checkLive();
    return mPixels;
}

std::span<std::uint32_t> BitmapData::mutablePixels() {
    checkLive();
    // The stamp is renewed when the span is handed out, not when it is written. Code that keeps
    // the span and writes again later has to call this again to have the change noticed, and
    // dispose leaves the span dangling.
    mRevision = nextRevision();
    return mPixels;
}

}  // namespace velmora::native::display
