// What the framework knows about the host: its platform code and version,
// whether it has a native application object with an application descriptor,
// whether that descriptor enables depth and stencil buffers, a few capability
// flags, and whether the application is in the foreground. Work that must
// wait for the foreground is queued and runs at the next activation.
//
//   SystemUtil::initialize();   // once; the main class does it when it is made
//   if (SystemUtil::isDesktop()) ...
//   SystemUtil::executeWhenApplicationIsActive(restoreTextures, atlas);
//   context->configureBackBuffer(w, h, 0, wanted && SystemUtil::supportsDepthAndStencil(), false);
#pragma once

#include <array>
#include <span>
#include <string>

#include "velmora/native/Function.h"

namespace velmora::utils {

class SystemUtil {
public:
    SystemUtil() = delete;

    // Reads the host's version and, where the host has a native application
    // object, listens for its activation and reads the descriptor. Runs once;
    // a failure on the way leaves isNativeApp false and is not reported.
    static void initialize();

    // Calls the function with the arguments now while the application is
    // active, else queues the call for the next "activate". A null function
    // raises the null-reference error and queues nothing.
    template <class... A>
    static void executeWhenApplicationIsActive(const native::Function& call, const A&... args) {
        const std::array<native::Value, sizeof...(A)> values{native::Value(args)...};
        executeWhenActive(call, values);
    }

    // These initialise first.
    static bool isApplicationActive();
    static bool isNativeApp();
    // The platform code is one of "WIN", "MAC", "LNX".
    static bool isDesktop();
    // The version text's first three characters, and what follows its fourth.
    static const std::string& platform();
    static const std::string& version();

    // These do not initialise. The major version is 15 or more (false
    // without a version that holds a digit, as before initialize).
    static bool supportsRelaxedTargetClearRequirement();
    // What the descriptor says; true until initialize has read one.
    static bool supportsDepthAndStencil();
    // Asked of the host at each read.
    static bool supportsVideoTexture();

private:
    static void executeWhenActive(const native::Function& call,
                                  std::span<const native::Value> args);
    static void onActivate();
    static void onDeactivate();
};

}  // namespace velmora::utils
