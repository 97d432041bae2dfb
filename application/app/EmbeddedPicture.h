// The application's embedded picture: a host bitmap whose pixels are the
// JPEG that the build put into the program. The class is registered with the
// host under CLASS_NAME on first use; each instance it makes gets its own
// copy of the decoded pixels.
//
//   auto picture = app::EmbeddedPicture::classObject()->newInstance();
//   std::static_pointer_cast<velmora::native::display::Bitmap>(picture)->bitmapData();
#pragma once

#include <memory>

#include "velmora/native/Class.h"
#include "velmora/native/display/Bitmap.h"

namespace app {

class EmbeddedPicture : public velmora::native::display::Bitmap {
public:
    static constexpr const char* CLASS_NAME = "app::EmbeddedPicture";

    // No bitmap data of its own; the class supplies the picture.
    EmbeddedPicture();

    std::string qualifiedClassName() const override { return CLASS_NAME; }

    // The class, decoding and registering the picture on first use (again
    // after the host's class-wide state was reset).
    static std::shared_ptr<velmora::native::Class> classObject();
};

}  // namespace app
