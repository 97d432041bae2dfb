// The host's bitmap: width x height pixels of 32-bit ARGB, transparent or
// opaque. Pixels are kept straight (not premultiplied) in rows, row 0 at the
// top. Two rules hold for every stored pixel: an opaque bitmap keeps alpha
// 0xFF, and in a transparent one a pixel of alpha 0 is transparent black
// (0x00000000), as the host's premultiplied storage shows it.
//
//   auto bitmap = std::make_shared<native::display::BitmapData>(16, 8, true, 0);
//   bitmap->setPixel32(1, 2, 0x80FF0000);
//   bitmap->fillRect(native::geom::Rectangle(0, 0, 4, 4), 0xFF00FF00);
//   std::span<const std::uint32_t> rows = bitmap->pixels();   // for texture uploads
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "velmora/native/NullableString.h"
#include "velmora/native/Object.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Point.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/utils/ByteArray.h"

namespace velmora::native::display {

class BitmapData : public Object {
public:
    // Largest side and largest pixel count (64 MiB of pixels).
    static constexpr std::int32_t MAX_SIDE = 16384;
    static constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 24;

    // Whether a bitmap may have this size: each side from 1 to MAX_SIDE, at
    // most MAX_PIXELS pixels.
    static bool validSize(std::int64_t width, std::int64_t height);

    // Every pixel is fillColor (with alpha 0xFF when opaque). A side of 0 or
    // less, or a size past MAX_SIDE or MAX_PIXELS, is an ArgumentError.
    BitmapData(std::int32_t width, std::int32_t height, bool transparent = true,
               std::uint32_t fillColor = 0xFFFFFFFF);

    std::string qualifiedClassName() const override { return "native.display::BitmapData"; }

    // Each member below raises ArgumentError once the bitmap is disposed.
    std::int32_t width() const;
    std::int32_t height() const;
    bool transparent() const;

    // Out-of-bounds reads give 0; out-of-bounds writes do nothing.
    std::uint32_t getPixel32(std::int32_t x, std::int32_t y) const;
    void setPixel32(std::int32_t x, std::int32_t y, std::uint32_t argb);

    // A new rectangle (0, 0, width, height).
    std::shared_ptr<geom::Rectangle> rect() const;

    // Rectangles are in pixels; each edge (x, x + width, y, y + height) is
    // rounded to the nearest whole pixel (halves up) and the area is clipped
    // to the bitmap. A NaN edge makes a rectangle empty.
    void fillRect(const geom::Rectangle& rect, std::uint32_t argb);
    // Copies the source's rectangle so that its top-left corner lands on
    // destPoint (rounded likewise), clipped to both bitmaps. Pixels are copied
    // unchanged (alpha not merged), except that an opaque destination keeps
    // alpha 0xFF. The source may be this bitmap, overlapping regions included.
    void copyPixels(const std::shared_ptr<BitmapData>& source, const geom::Rectangle& sourceRect,
                    const geom::Point& destPoint);
    // Reads 32-bit big-endian ARGB values, row by row over the clipped
    // rectangle, from the byte array's position on, and moves the position
    // past them. Too few bytes is an error (id 2030) that changes nothing.
    void setPixels(const geom::Rectangle& rect, const std::shared_ptr<utils::ByteArray>& bytes);

    // Paints a display object with what it holds (Shape, Sprite, TextField,
    // Bitmap, ...) or bitmap data over the pixels, as DisplayListRenderer
    // describes: through the matrix when one is given (the source's own
    // position, scale, alpha and visibility are left out), inside the clip
    // rectangle (pixels) when one is given, filtered with smoothing. Colours
    // go over the pixels by their alpha; pixels that the drawing does not
    // reach keep their exact values. The source may be this bitmap.
    // Refused with nothing drawn: a null source (TypeError), a source of
    // another kind, a disposed source, a matrix or clip rectangle with an
    // entry that is not finite, a colour transform (this host has none) and a
    // blend mode other than "normal" (ArgumentError). A matrix that flattens
    // the source draws nothing.
    void draw(const std::shared_ptr<Object>& source,
              const std::shared_ptr<geom::Matrix>& matrix = nullptr,
              const std::shared_ptr<Object>& colorTransform = nullptr,
              const NullableString& blendMode = std::nullopt,
              const std::shared_ptr<geom::Rectangle>& clipRect = nullptr, bool smoothing = false);

    // Frees the pixels; safe to call twice.
    void dispose();
    bool disposed() const { return mDisposed; }

    // A new bitmap with the same size, transparency and pixels.
    std::shared_ptr<BitmapData> clone() const;
    // Renewed by every change of the pixels, mutablePixels() included (see
    // nextRevision); a renderer compares it with the stamp it drew.
    std::uint64_t revision() const { return mRevision; }

    // Raw rows for texture uploads and read-backs: width() * height() values,
    // row after row, row 0 at the top. Writers store pixels in the form above
    // (see storedForm).
    std::span<const std::uint32_t> pixels() const;
    std::span<std::uint32_t> mutablePixels();
    // The value that this bitmap stores for a given ARGB colour.
    std::uint32_t storedForm(std::uint32_t argb) const;
    // Straight ARGB to premultiplied (colours times alpha, rounded) and back.
    static std::uint32_t premultiply(std::uint32_t argb);
    static std::uint32_t unpremultiply(std::uint32_t premultiplied);

private:
    struct Region {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return right <= left || bottom <= top; }
    };
    Region clip(const geom::Rectangle& rect) const;
    void checkLive() const;

    std::int32_t mWidth;
    std::int32_t mHeight;
    bool mTransparent;
    bool mDisposed = false;
    std::vector<std::uint32_t> mPixels;
    std::uint64_t mRevision = 0;
};

}  // namespace velmora::native::display
