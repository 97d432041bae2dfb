// What the host says about itself: its player type ("Desktop" by default),
// its version ("LNX 15,0,0,0": a three-letter platform code, a blank, then four
// comma-separated numbers, the major version first) and whether it is a
// debugging build (false by default). Tests set other values to play other
// hosts; ClassState::resetAll restores the defaults.
//
//   if (native::system::Capabilities::playerType() == "Desktop") ...
//   native::system::Capabilities::setVersion("LNX 14,0,0,179");   // in a test
#pragma once

#include <string>

namespace velmora::native::system {

class Capabilities {
public:
    Capabilities() = delete;

    static const std::string& playerType();
    static void setPlayerType(std::string playerType);
    static const std::string& version();
    static void setVersion(std::string version);
    static bool isDebugger();
    static void setIsDebugger(bool isDebugger);
};

}  // namespace velmora::native::system
