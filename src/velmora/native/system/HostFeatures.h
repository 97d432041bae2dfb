// What this host offers of the things that some hosts lack, which the
// framework looks up by name before it uses them: whether the GPU context's
// back-buffer operation declares its fifth parameter (best resolution),
// whether the native stage has `contentsScaleFactor`, rectangle textures,
// video textures, the packed 16-bit texture format, and a bitmap draw with
// a quality parameter. Tests change the figures to play a host without a
// feature; ClassState::resetAll restores this host's.
//
//   if (native::system::HostFeatures::current().stageContentsScaleFactor) ...
//   native::system::HostFeatures::current().backBufferBestResolution = false;   // in a test
#pragma once

namespace velmora::native::system {

struct HostFeatures {
    // Context3D's configureBackBuffer takes wantsBestResolution (it declares
    // five parameters rather than four).
    bool backBufferBestResolution = true;
    // native::display::Stage has contentsScaleFactor.
    bool stageContentsScaleFactor = true;
    // Context3D::createRectangleTexture exists.
    bool rectangleTextures = true;
    // Video textures exist (Context3D's "supportsVideoTexture"); not on this host.
    bool videoTextures = false;
    // The packed 16-bit texture format exists; not on this host.
    bool packedTextureFormat = false;
    // BitmapData has drawWithQuality; not on this host (one drawing quality).
    bool drawWithQuality = false;

    // This host's figures, changeable by tests.
    static HostFeatures& current();
};

}  // namespace velmora::native::system
