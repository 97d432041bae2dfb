/*
 * Shows pixel data that may be replaced or disposed of while the bitmap lives, and builds classes
 * for embedded pictures. Changes to the bitmap itself go through touch(), changes to the pixels
 * through the data's own revision, and revision() joins the two.
 */
#include "velmora/native/display/Bitmap.h"

#include "velmora/native/ArgumentError.h"
#include "velmora/native/display/ImageDecoder.h"
#include "velmora/native/utils/ClassRegistry.h"

namespace velmora::native::display {

Bitmap::Bitmap(std::shared_ptr<BitmapData> bitmapData, const std::string& pixelSnapping,
               bool smoothing)
    : mBitmapData(std::move(bitmapData)), mSmoothing(smoothing) {
    setPixelSnapping(pixelSnapping);
}

void Bitmap::setBitmapData(std::shared_ptr<BitmapData> bitmapData) {
    mBitmapData = std::move(bitmapData);
    touch();
}

void Bitmap::setPixelSnapping(const std::string& pixelSnapping) {
    if (pixelSnapping != "never" && pixelSnapping != "always" && pixelSnapping != "auto") {
        throw ArgumentError(
            "Error #2008: Parameter pixelSnapping must be one of the accepted values (got \"" +
                pixelSnapping + "\").",
            2008);
    }
    // No touch() here, since snapping does not affect drawing.
    mPixelSnapping = pixelSnapping;
}

void Bitmap::setSmoothing(bool smoothing) {
    mSmoothing = smoothing;
    touch();
}

std::uint64_t Bitmap::revision() const {
    const std::uint64_t own = DisplayObject::revision();
    // With 7 for the bitmap and 9 for its data the result is 9; missing or disposed data leaves 7.
    return mBitmapData && !mBitmapData->disposed() ? std::max(own, mBitmapData->revision()) : own;
}

std::shared_ptr<Class> Bitmap::embed(const std::string& className,
                                     std::function<std::shared_ptr<Bitmap>()> make,
                                     std::span<const std::uint8_t> encoded) {
    // Decoded once and held by the class; instances clone it, so drawing into one leaves the
    // others unchanged.
    std::shared_ptr<const BitmapData> picture = ImageDecoder::decode(encoded);
    auto cls = std::make_shared<Class>(
        className, [make = std::move(make), picture]() -> std::shared_ptr<Object> {
            // The pixels arrive after make returns, so a constructor run by it does not see them
            // yet.
            std::shared_ptr<Bitmap> instance = make ? make() : nullptr;
            if (instance) instance->setBitmapData(picture->clone());
            return instance;
        });
    utils::ClassRegistry::add(cls);
    return cls;
}

}  // namespace velmora::native::display
