// The settings that Texture::fromData passes to the factory it picks: scale,
// mipmapping, format, repeat, render-to-texture optimisation and the ready
// callback of an asynchronous upload.
//
//   using namespace velmora;
//   auto options = std::make_shared<TextureOptions>(2.0, true);
//   options->setOnReady(native::Function::of([](std::shared_ptr<Texture> t) { ... }));
//   auto texture = Texture::fromData(bytes, options);
#pragma once

#include <memory>
#include <string>

#include "velmora/native/Function.h"
#include "velmora/native/Object.h"

namespace velmora::textures {

class TextureOptions : public native::Object {
public:
    // Stores the values as they are; a scale of 0 or less stays.
    explicit TextureOptions(double scale = 1.0, bool mipMapping = false,
                            std::string format = "bgra", bool repeat = false);

    std::string qualifiedClassName() const override { return "velmora.textures::TextureOptions"; }

    // A copy of all six values; the ready function is shared.
    std::shared_ptr<TextureOptions> clone() const;

    double scale() const { return mScale; }
    // A value of 0 or less, or NaN, stores the current content scale factor.
    void setScale(double value);
    const std::string& format() const { return mFormat; }
    void setFormat(std::string value) { mFormat = std::move(value); }
    bool mipMapping() const { return mMipMapping; }
    void setMipMapping(bool value) { mMipMapping = value; }
    bool optimizeForRenderToTexture() const { return mOptimizeForRenderToTexture; }
    void setOptimizeForRenderToTexture(bool value) { mOptimizeForRenderToTexture = value; }
    bool repeat() const { return mRepeat; }
    void setRepeat(bool value) { mRepeat = value; }
    const native::Function& onReady() const { return mOnReady; }
    void setOnReady(native::Function value) { mOnReady = std::move(value); }

private:
    double mScale;
    std::string mFormat;
    bool mMipMapping;
    bool mOptimizeForRenderToTexture = false;
    native::Function mOnReady;
    bool mRepeat;
};

}  // namespace velmora::textures
