// Saves the support's render target when made, with the state that belongs
// to drawing into it (both projections and the stencil reference value),
// and puts them back when the scope ends, also when it ends by an exception:
//
//   RenderTargetScope target(support);
//   support.setRenderTarget(passTexture);
//   support.setProjectionMatrix(0, 0, 256, 256);   // onto the pass texture
//   // ... draw; may raise ...
//   target.restore();                   // early, for the normal path
//
// restore() puts back the projections, then the target, then the stencil
// reference value, and lets an error of those calls out (putting the target
// back draws the pending quads into the current one); the destructor then,
// or when restore() never ran, takes each step again without its errors.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "velmora/core/RenderSupport.h"
#include "velmora/utils/quietly.h"

namespace velmora::textures {
class Texture;
}

namespace velmora::core {

class RenderTargetScope {
public:
    explicit RenderTargetScope(RenderSupport& support)
        : mSupport(support),
          mTarget(support.renderTarget()),
          mProjection(support.projectionMatrix()),
          mProjection3D(support.projectionMatrix3D()),
          mStencilReferenceValue(support.stencilReferenceValue()) {}
    ~RenderTargetScope() {
        if (mRestored) return;
        utils::quietly([this] { mSupport.setProjectionMatrix(mProjection); });
        utils::quietly([this] { mSupport.setProjectionMatrix3D(mProjection3D); });
        utils::quietly([this] { mSupport.setRenderTarget(mTarget); });
        utils::quietly([this] { mSupport.setStencilReferenceValue(mStencilReferenceValue); });
    }
    RenderTargetScope(const RenderTargetScope&) = delete;
    RenderTargetScope& operator=(const RenderTargetScope&) = delete;

    void restore() {
        if (mRestored) return;
        mSupport.setProjectionMatrix(mProjection);
        mSupport.setProjectionMatrix3D(mProjection3D);
        mSupport.setRenderTarget(mTarget);
        mSupport.setStencilReferenceValue(mStencilReferenceValue);
        mRestored = true;
    }

    // The target it puts back: null for the back buffer.
    const std::shared_ptr<textures::Texture>& target() const { return mTarget; }

private:
    // The projections in the form the support hands them out.
    using Projection =
        std::remove_cvref_t<decltype(std::declval<const RenderSupport&>().projectionMatrix())>;
    using Projection3D =
        std::remove_cvref_t<decltype(std::declval<const RenderSupport&>().projectionMatrix3D())>;

    RenderSupport& mSupport;
    std::shared_ptr<textures::Texture> mTarget;
    Projection mProjection;
    Projection3D mProjection3D;
    std::uint32_t mStencilReferenceValue;
    bool mRestored = false;
};

}  // namespace velmora::core
