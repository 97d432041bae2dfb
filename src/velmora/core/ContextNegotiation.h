// One request for a GPU context, profile by profile, on behalf of the main
// class. Its listeners on the GPU layer run before the instance's own
// (priority 100, strong): they see every answer first, refuse an error or
// (with render mode "auto") a software driver while profiles remain,
// withholding the event from later listeners, and ask for the next profile
// RETRY_MS later. It holds the layer weakly; the layer's listeners hold it
// while it runs.
//
//   auto negotiation = std::make_shared<ContextNegotiation>(
//       layer, "auto", ContextNegotiation::profileList("auto"),
//       [](const native::NullableString& profile) { /* the profile that was granted */ });
//   negotiation->start();
//   ...
//   negotiation->cancel();  // no listener and no retry remain
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "velmora/native/Value.h"

namespace velmora::native::display {
class Stage3D;
}
namespace velmora::native::events {
class Event;
}

namespace velmora::core {

class ContextNegotiation : public std::enable_shared_from_this<ContextNegotiation> {
public:
    using ChosenHandler = std::function<void(const native::NullableString& profile)>;

    // The wait before the next profile is asked for (and, in the main class,
    // before a shared context is set up), in milliseconds.
    static constexpr double RETRY_MS = 1;

    // The profiles to try for a profile value: a name ("auto" stands for
    // every profile from the richest down) or the caller's own array, which
    // the negotiation then uses up. Anything else raises ArgumentError.
    static native::Value::ArrayRef profileList(const native::Value& profile);

    // onChosen hears the profile of the context that was accepted.
    ContextNegotiation(std::weak_ptr<native::display::Stage3D> layer, std::string renderMode,
                       native::Value::ArrayRef profiles, ChosenHandler onChosen);

    // Registers the listeners and makes the first request; an error of that
    // request with no profile left passes out, the listeners staying.
    void start();
    // Ends the negotiation where it stands: no listener and no retry remain.
    void cancel();

private:
    void requestNextProfile();
    void retry();
    void onCreated(std::shared_ptr<native::events::Event> event);
    // An error event, or a refused software context.
    void onError(std::shared_ptr<native::events::Event> event);
    void finish();

    std::weak_ptr<native::display::Stage3D> mLayer;
    std::string mRenderMode;
    // The profiles not yet tried: the caller's own array when it gave one.
    native::Value::ArrayRef mProfiles;
    ChosenHandler mOnChosen;
    native::NullableString mCurrentProfile;
    // The pending retry (0: none).
    std::uint32_t mTimer = 0;
};

}  // namespace velmora::core
