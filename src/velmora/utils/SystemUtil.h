// What the framework knows about the host system. For now the one setting
// that the back buffer and render targets read: whether depth and stencil
// buffers are available, true until the application descriptor says otherwise.
//
//   context->configureBackBuffer(w, h, 0, wanted && SystemUtil::supportsDepthAndStencil(), false);
#pragma once

namespace velmora::utils {

class SystemUtil {
public:
    SystemUtil() = delete;

    // Whether depth and stencil buffers may be asked for.
    static bool supportsDepthAndStencil();
};

}  // namespace velmora::utils
