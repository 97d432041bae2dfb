// A display object that shows bitmap data (or nothing while it has none).
// An application's embedded picture is a class that extends Bitmap: embed()
// registers such a class by name with the picture's encoded bytes, and each
// instance that the class makes receives its own copy of the decoded pixels.
//
//   auto bitmap = std::make_shared<native::display::Bitmap>(data);
//   auto picture = native::display::Bitmap::embed("app::Soldier",
//       [] { return std::make_shared<Soldier>(); }, jpegBytes);
//   auto soldier = std::static_pointer_cast<Soldier>(picture->newInstance());
//   soldier->bitmapData();   // the decoded picture
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "velmora/native/Class.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/DisplayObject.h"

namespace velmora::native::display {

class Bitmap : public DisplayObject {
public:
    // Pixel snapping is one of "never", "always" and "auto" (ArgumentError
    // otherwise); it is kept and has no effect on drawing. Smoothing filters
    // the bitmap when it is drawn scaled or turned.
    explicit Bitmap(std::shared_ptr<BitmapData> bitmapData = nullptr,
                    const std::string& pixelSnapping = "auto", bool smoothing = false);

    std::string qualifiedClassName() const override { return "native.display::Bitmap"; }

    const std::shared_ptr<BitmapData>& bitmapData() const { return mBitmapData; }
    void setBitmapData(std::shared_ptr<BitmapData> bitmapData);
    const std::string& pixelSnapping() const { return mPixelSnapping; }
    void setPixelSnapping(const std::string& pixelSnapping);
    bool smoothing() const { return mSmoothing; }
    void setSmoothing(bool smoothing);

    std::uint64_t revision() const override;

    // Decodes the picture (PNG or JPEG, see ImageDecoder, whose errors it
    // raises before anything is registered) and registers, under the name, a
    // class whose instances come from `make` and get a copy of the picture as
    // their bitmap data. Returns the class.
    static std::shared_ptr<Class> embed(const std::string& className,
                                        std::function<std::shared_ptr<Bitmap>()> make,
                                        std::span<const std::uint8_t> encoded);

private:
    std::shared_ptr<BitmapData> mBitmapData;
    std::string mPixelSnapping;
    bool mSmoothing;
};

}  // namespace velmora::native::display
