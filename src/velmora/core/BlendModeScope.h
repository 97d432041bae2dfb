// Saves the support's blend mode when made and puts it back when the scope
// ends, also when it ends by an exception:
//
//   BlendModeScope blendMode(support);
//   for (const auto& child : children) {
//       support.setBlendMode(child->blendMode());
//       child->render(support, alpha);   // may raise
//       blendMode.restore();            // for the next child
//   }
//
// restore() puts it back at once and may be called again; the scope still
// puts it back when it ends (setting the mode in force changes nothing).
#pragma once

#include <string>

#include "velmora/core/RenderSupport.h"
#include "velmora/utils/quietly.h"

namespace velmora::core {

class BlendModeScope {
public:
    explicit BlendModeScope(RenderSupport& support)
        : mSupport(support), mSaved(support.blendMode()), mSavedId(support.blendModeId()) {}
    ~BlendModeScope() {
        utils::quietly([this] { restore(); });
    }
    BlendModeScope(const BlendModeScope&) = delete;
    BlendModeScope& operator=(const BlendModeScope&) = delete;

    void restore() { mSupport.setBlendMode(mSaved, mSavedId); }

private:
    RenderSupport& mSupport;
    // Names of the usual length are kept without allocating; the id spares
    // the restore a lookup.
    std::string mSaved;
    display::BlendMode::Id mSavedId;
};

}  // namespace velmora::core
