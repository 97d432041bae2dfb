// Application descriptor text handed to the native application, read back
// and read by the framework's system utilities (its depth-and-stencil
// setting), as at an application's start.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/desktop/NativeApplication.h"
#include "velmora/native/xml/XML.h"
#include "velmora/utils/SystemUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    // A fresh application object and system state for every descriptor.
    velmora::native::ClassState::resetAll();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto& application = velmora::native::desktop::NativeApplication::nativeApplication();
    if (fuzz::refused([&] { application->setApplicationDescriptor(text); })) return 0;
    fuzz::refused([&] {
        const auto descriptor = application->applicationDescriptor();
        (void)descriptor->children("initialWindow", descriptor->namespaceURI()).text();
    });
    velmora::utils::SystemUtil::initialize();
    (void)velmora::utils::SystemUtil::supportsDepthAndStencil();
    return 0;
}
