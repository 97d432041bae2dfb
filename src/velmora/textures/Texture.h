// A picture in GPU memory as the display tree sees it. Every answer comes
// from a virtual operation; this base class answers as an empty texture (size
// 0, scale 1, "bgra", no GPU texture, no frame, no repeat, mipmaps or
// premultiplied alpha). ConcreteTexture owns a GPU texture; SubTexture shows a
// region of another texture. Sizes are in points (pixels divided by the
// scale), native sizes in pixels.
//
// The static factories make every texture of the system: they ask the
// current instance's GPU context for a GPU texture, wrap it in a concrete
// texture (and in a sub-texture where the GPU texture came out larger than
// asked for), upload the first contents and give the concrete texture a
// restore callback that rebuilds them after a lost context.
//
//   auto picture = Texture::fromBitmapData(bitmap);             // mipmapped, scale 1
//   auto white = Texture::fromColor(16, 16);                    // opaque white
//   auto glyph = Texture::fromTexture(atlas, region);            // a view, owns nothing
//   auto image = std::make_shared<velmora::display::Image>(picture);
//   picture->dispose();                                          // the maker disposes
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "velmora/native/Function.h"
#include "velmora/native/Object.h"
#include "velmora/native/Value.h"
#include "velmora/native/geom/Rectangle.h"

namespace velmora::native {
class Class;
}
namespace velmora::native::display {
class Bitmap;
class BitmapData;
}  // namespace velmora::native::display
namespace velmora::native::display3D::textures {
class TextureBase;
}
namespace velmora::native::media {
class Camera;
}
namespace velmora::native::net {
class NetStream;
}
namespace velmora::native::utils {
class ByteArray;
}
namespace velmora::utils {
class VertexData;
}

namespace velmora::textures {

class ConcreteTexture;
class TextureOptions;

class Texture : public native::Object {
public:
    using Rectangle = native::geom::Rectangle;
    using TextureBase = native::display3D::textures::TextureBase;

    ~Texture() override;

    std::string qualifiedClassName() const override { return "velmora.textures::Texture"; }

    // Releases what the texture owns; nothing here.
    virtual void dispose() {}
    // Fits the texture coordinates of count vertices from vertexID to where
    // this texture lies inside its root; nothing here.
    virtual void adjustVertexData(utils::VertexData& vertexData, std::int32_t vertexID,
                                  std::int32_t count);
    // The same for coordinate pairs in a plain array: count pairs (-1: as many
    // as fit) from startIndex on, stride other values between two pairs.
    virtual void adjustTexCoords(std::span<double> texCoords, std::int32_t startIndex = 0,
                                 std::int32_t stride = 0, std::int32_t count = -1);
    // The full picture's rectangle when the texture holds a trimmed part (the
    // object itself; callers do not change it); null here.
    virtual const std::shared_ptr<Rectangle>& frame() const;
    virtual bool repeat() const { return false; }
    // Points.
    virtual double width() const { return 0; }
    virtual double height() const { return 0; }
    // Pixels.
    virtual double nativeWidth() const { return 0; }
    virtual double nativeHeight() const { return 0; }
    virtual double scale() const { return 1.0; }
    // The GPU texture that is sampled.
    virtual const std::shared_ptr<TextureBase>& base() const;
    // The concrete texture that owns base (itself for a concrete texture).
    virtual std::shared_ptr<ConcreteTexture> root() const { return nullptr; }
    // The GPU context's format name.
    virtual const std::string& format() const;
    virtual bool mipMapping() const { return false; }
    virtual bool premultipliedAlpha() const { return false; }

    // --- Factories ------------------------------------------------------------------------
    // A class (fromEmbeddedAsset), a Bitmap or BitmapData (fromBitmapData) or
    // a ByteArray (fromAtfData) with the options' settings (null: scale 1, no
    // mipmaps, "bgra", no repeat). ArgumentError "Unsupported 'data' type: "
    // and the class name for anything else.
    static std::shared_ptr<Texture> fromData(
        const native::Value& data, const std::shared_ptr<TextureOptions>& options = nullptr);
    // The class makes, on each call, a Bitmap or a ByteArray of ATF data;
    // restoring after a lost context makes a new one. ArgumentError "Invalid
    // asset type: " and the class name of anything else.
    static std::shared_ptr<Texture> fromEmbeddedAsset(
        const std::shared_ptr<native::Class>& assetClass, bool mipMapping = true,
        bool optimizeForRenderToTexture = false, double scale = 1,
        const std::string& format = "bgra", bool repeat = false);
    static std::shared_ptr<Texture> fromBitmap(
        const std::shared_ptr<native::display::Bitmap>& bitmap, bool generateMipMaps = true,
        bool optimizeForRenderToTexture = false, double scale = 1,
        const std::string& format = "bgra", bool repeat = false);
    // A texture of the bitmap's pixel size shown at scale pixels per point,
    // premultiplied, with the bitmap uploaded (and its mipmap chain); a lost
    // context uploads the same bitmap again, which the texture keeps alive.
    static std::shared_ptr<Texture> fromBitmapData(
        const std::shared_ptr<native::display::BitmapData>& data, bool generateMipMaps = true,
        bool optimizeForRenderToTexture = false, double scale = 1,
        const std::string& format = "bgra", bool repeat = false);
    // A power-of-two concrete texture of the data's header, not premultiplied,
    // mipmapped when useMipMaps and the data holds several levels. With async
    // the upload finishes later and async receives the texture then. A lost
    // context uploads the same bytes again. A scale of 0 or less is 1.
    static std::shared_ptr<Texture> fromAtfData(
        const std::shared_ptr<native::utils::ByteArray>& data, double scale = 1,
        bool useMipMaps = true, const native::Function& async = nullptr, bool repeat = false);
    // Video textures: this host has none, so both raise NotSupportedError.
    static std::shared_ptr<Texture> fromNetStream(
        const std::shared_ptr<native::net::NetStream>& stream, double scale = 1,
        const native::Function& onComplete = nullptr);
    static std::shared_ptr<Texture> fromCamera(const std::shared_ptr<native::media::Camera>& camera,
                                               double scale = 1,
                                               const native::Function& onComplete = nullptr);
    // An empty texture filled with the colour (alpha in the top byte),
    // premultiplied, without mipmaps.
    static std::shared_ptr<Texture> fromColor(double width, double height,
                                              std::uint32_t color = 0xFFFFFFFF,
                                              bool optimizeForRenderToTexture = false,
                                              double scale = -1,
                                              const std::string& format = "bgra");
    // A texture of width × height points at scale pixels per point (0 or less:
    // the content scale factor), transparent and restored transparent. A
    // rectangle texture where the profile, the host, mipmapping, repeat and
    // format allow one, else a power-of-two texture, wrapped in a sub-texture
    // of the asked size when it came out larger.
    static std::shared_ptr<Texture> empty(double width, double height,
                                          bool premultipliedAlpha = true, bool mipMapping = true,
                                          bool optimizeForRenderToTexture = false,
                                          double scale = -1, const std::string& format = "bgra",
                                          bool repeat = false);
    // A sub-texture of the region (null: all of it) that does not own its parent.
    static std::shared_ptr<Texture> fromTexture(const std::shared_ptr<Texture>& texture,
                                                const std::shared_ptr<Rectangle>& region = nullptr,
                                                const std::shared_ptr<Rectangle>& frame = nullptr,
                                                bool rotated = false);
    // The largest texture side: 2048 in the baseline profiles and without a
    // current instance, else 4096.
    static std::int32_t maxSize();

protected:
    Texture() = default;

private:
    static std::shared_ptr<Texture> fromVideoAttachment(
        const std::string& type, const std::shared_ptr<native::Object>& attachment, double scale,
        const native::Function& onComplete);
};

}  // namespace velmora::textures
