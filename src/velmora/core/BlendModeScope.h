// Saves the support's blend mode when made and puts it back when the scope
// ends, also when it ends by an exception:
//
//   BlendModeScope blendMode(support);
//   support.setBlendMode(child.blendMode());
//   child.render(support, alpha);   // may raise
//
// restore() puts it back early and ends the scope.
#pragma once

#include <type_traits>
#include <utility>

#include "velmora/core/RenderSupport.h"
#include "velmora/utils/quietly.h"

namespace velmora::core {

class BlendModeScope {
public:
    explicit BlendModeScope(RenderSupport& support)
        : mSupport(support), mSaved(support.blendMode()) {}
    ~BlendModeScope() {
        if (!mRestored) utils::quietly([this] { mSupport.setBlendMode(mSaved); });
    }
    BlendModeScope(const BlendModeScope&) = delete;
    BlendModeScope& operator=(const BlendModeScope&) = delete;

    void restore() {
        if (mRestored) return;
        mSupport.setBlendMode(mSaved);
        mRestored = true;
    }

private:
    // The mode in the form the support hands it out; names of the usual
    // length are kept without allocating.
    using Mode = std::remove_cvref_t<decltype(std::declval<const RenderSupport&>().blendMode())>;

    RenderSupport& mSupport;
    Mode mSaved;
    bool mRestored = false;
};

}  // namespace velmora::core
