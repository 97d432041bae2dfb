// The GPU layer: hands out GPU contexts. A request is answered on a later
// turn of the event loop by "context3DCreate" (the new context is then
// context3D) or by an "error" ErrorEvent (errorID 3702: no context can be
// had); a refused argument throws at once. A layer lives in a std::shared_ptr.
//
//   auto layer = std::make_shared<native::display::Stage3D>();
//   layer->addEventListener("context3DCreate", onCreated, false, 10, true);
//   layer->requestContext3D("auto", "baseline");
//   // later: layer->context3D()
//
// Each answer that brings a context disposes the one the layer held. After a
// device loss (or Context3D.dispose(true)) the old context reads "Disposed"
// and a new one follows with "context3DCreate". For tests the layer can fail
// chosen profiles, report a software or hardware driver, and lose its device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "velmora/native/Value.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/events/EventDispatcher.h"

namespace velmora::native::display {

class Stage3D : public events::EventDispatcher {
public:
    enum class Failure { NONE, ERROR_EVENT, THROW };

    Stage3D() = default;
    ~Stage3D() override;

    std::string qualifiedClassName() const override { return "native.display::Stage3D"; }

    // The context of the last answer, or null; check driverInfo for "Disposed".
    const std::shared_ptr<display3D::Context3D>& context3D() const { return mContext; }

    // Render mode "auto" or "software", one of the six profiles; ArgumentError
    // otherwise (a null profile included). A later request supersedes one
    // that has not been answered yet.
    void requestContext3D(const std::string& context3DRenderMode = "auto",
                          const NullableString& profile = std::string("baseline"));

    double x() const { return mX; }
    void setX(double value) { mX = value; }
    double y() const { return mY; }
    void setY(double value) { mY = value; }

    // --- For tests ---------------------------------------------------------------
    // Requests for the profile fail: with an "error" event (id 3702) or by
    // throwing native::Error (id 3702) at once. NONE lets them succeed again.
    void simulateFailure(const std::string& profile, Failure failure);
    // What the driverInfo of the contexts made from now on reports.
    void simulateDriver(display3D::Context3D::Driver driver) { mDriver = driver; }
    // The context is lost: it reads "Disposed" at once, and a new one of the
    // same profile arrives later with "context3DCreate".
    void simulateDeviceLoss();
    // Every requestContext3D call, refused ones included, with the event
    // loop's clock (ms) at the call.
    struct Request {
        std::string renderMode;
        NullableString profile;
        double time;
        bool operator==(const Request&) const = default;
    };
    const std::vector<Request>& requests() const { return mRequests; }

private:
    // Answers a request for the profile on a later turn.
    void schedule(const std::string& profile);
    void answer(std::uint64_t request, const std::string& profile);
    void fail(std::int32_t errorID, const std::string& why);

    std::shared_ptr<display3D::Context3D> mContext;
    double mX = 0;
    double mY = 0;
    // An enumeration takes no visibility from the build, so a map over it
    // would export its code from a shared library that links Velmora; this
    // class does (hidden, as all of Velmora's).
    struct SimulatedFailure {
        Failure failure = Failure::NONE;
    };
    std::unordered_map<std::string, SimulatedFailure> mFailures;
    display3D::Context3D::Driver mDriver = display3D::Context3D::Driver::ACTUAL;
    // The number of the latest request; only its answer is delivered.
    std::uint64_t mRequest = 0;
    std::vector<Request> mRequests;
};

}  // namespace velmora::native::display
