/*
 * Copies the embedded descriptor bytes one for one into a string and sets that on the host's
 * native application object.
 */
#include "app/installApplicationDescriptor.h"

#include <string>

#include "app/applicationDescriptorBytes.h"
#include "velmora/native/desktop/NativeApplication.h"

namespace app {

void installApplicationDescriptor() {
    const auto bytes = applicationDescriptorBytes();
    velmora::native::desktop::NativeApplication::nativeApplication()->setApplicationDescriptor(
        std::string(bytes.begin(), bytes.end()));
}

}  // namespace app
