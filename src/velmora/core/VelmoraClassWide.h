// The state that every Velmora instance shares: the current instance, the
// undisposed instances (held strongly, as the host's list holds them, so an
// instance runs on without an owner of its own), whether a new context after
// a loss is set up again, and each GPU layer's shared data. Made on first use
// and never destroyed (native::Lasting): an instance still listed when the
// program ends is never torn down after the pools it uses. A class-state reset
// lets the instances go.
//
//   VelmoraClassWide& state = VelmoraClassWide::get();
//   if (state.current) ...
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "velmora/core/ContextData.h"

namespace velmora::native::display {
class Stage3D;
}

namespace velmora::core {

class FrameGiveBack;
class Velmora;

struct VelmoraClassWide {
    std::shared_ptr<Velmora> current;
    std::vector<std::shared_ptr<Velmora>> all;
    bool handleLostContext = true;
    // The instance whose frame is being rendered, if any: no other frame may
    // begin meanwhile, and code of another instance run there makes it
    // current again (FrameGiveBack). Set and cleared by a FrameMark.
    Velmora* rendering = nullptr;
    // The innermost route of an instance's code that is running, if any:
    // code of another instance run inside it gives the current instance back
    // (FrameGiveBack, which sets and clears it).
    const FrameGiveBack* route = nullptr;
    // Keyed weakly: an entry whose layer is gone is dropped at the next construction.
    std::map<std::weak_ptr<native::display::Stage3D>, std::shared_ptr<ContextData>,
             std::owner_less<>>
        contextData;

    static VelmoraClassWide& get();
};

}  // namespace velmora::core
