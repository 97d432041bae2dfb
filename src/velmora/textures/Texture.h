// The framework's view of a picture in GPU memory. Every answer comes from a
// virtual operation; this base class answers as an empty texture (size 0,
// scale 1, "bgra", no GPU texture, no repeat, mipmaps or premultiplied
// alpha). The concrete, sub-, video and render textures override what they
// know; quad batches read base, repeat, format and mipMapping, the render
// support root's size and base.
//
//   class Picture : public velmora::textures::Texture { ... overrides ... };
//   batch.addQuad(quad, 1.0, picture, "bilinear");
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native/Object.h"
#include "native/geom/Rectangle.h"

namespace native::display3D::textures {
class TextureBase;
}
namespace velmora::utils {
class VertexData;
}

namespace velmora::textures {

class Texture : public native::Object {
public:
    ~Texture() override;

    std::string qualifiedClassName() const override { return "velmora.textures::Texture"; }

    // Releases what the texture owns; nothing here.
    virtual void dispose() {}
    // Fits the texture coordinates of count vertices from vertexID to where
    // this texture lies inside its root; nothing here.
    virtual void adjustVertexData(utils::VertexData& vertexData, std::int32_t vertexID,
                                  std::int32_t count);
    virtual void adjustTexCoords(std::vector<double>& texCoords, std::int32_t startIndex = 0,
                                 std::int32_t stride = 0, std::int32_t count = -1);
    // The full picture's rectangle when the texture holds a trimmed part; null here.
    virtual std::shared_ptr<native::geom::Rectangle> frame() const { return nullptr; }
    virtual bool repeat() const { return false; }
    // Points.
    virtual double width() const { return 0; }
    virtual double height() const { return 0; }
    // Pixels.
    virtual double nativeWidth() const { return 0; }
    virtual double nativeHeight() const { return 0; }
    virtual double scale() const { return 1.0; }
    // The GPU texture that is sampled.
    virtual std::shared_ptr<native::display3D::textures::TextureBase> base() const {
        return nullptr;
    }
    // The texture that owns base (itself for a texture that owns it).
    virtual std::shared_ptr<Texture> root() const { return nullptr; }
    virtual std::string format() const { return "bgra"; }
    virtual bool mipMapping() const { return false; }
    virtual bool premultipliedAlpha() const { return false; }

protected:
    Texture() = default;
};

}  // namespace velmora::textures
