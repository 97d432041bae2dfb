#include "app/EmbeddedPicture.h"

#include "app/pictureBytes.h"
#include "velmora/native/ClassState.h"

namespace app {

EmbeddedPicture::EmbeddedPicture() : Bitmap(nullptr, "auto", false) {}

std::shared_ptr<velmora::native::Class> EmbeddedPicture::classObject() {
    static std::shared_ptr<velmora::native::Class> cls;
    // The registry forgets the class at a reset, so it is embedded afresh.
    static const bool registered = velmora::native::ClassState::addResetHook([] { cls = nullptr; });
    (void)registered;
    if (!cls) {
        cls = velmora::native::display::Bitmap::embed(
            CLASS_NAME, [] { return std::make_shared<EmbeddedPicture>(); }, pictureBytes());
    }
    return cls;
}

}  // namespace app
