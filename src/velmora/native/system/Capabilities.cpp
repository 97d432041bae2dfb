#include "velmora/native/system/Capabilities.h"

#include <utility>

#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"

namespace velmora::native::system {

namespace {

struct State {
    std::string playerType;
    std::string version;
    bool isDebugger;
};

// The GPU layer needs no clear after a render target is set, which the
// framework reads from a major version of 15 or more.
State defaults() {
    return State{"Desktop", "LNX 15,0,0,0", false};
}

State& state() {
    static Lasting<State> s(defaults());
    return *s;
}

const bool REGISTERED = ClassState::addResetHook([] { state() = defaults(); });

}  // namespace

const std::string& Capabilities::playerType() {
    return state().playerType;
}

void Capabilities::setPlayerType(std::string playerType) {
    state().playerType = std::move(playerType);
}

const std::string& Capabilities::version() {
    return state().version;
}

void Capabilities::setVersion(std::string version) {
    state().version = std::move(version);
}

bool Capabilities::isDebugger() {
    return state().isDebugger;
}

void Capabilities::setIsDebugger(bool isDebugger) {
    state().isDebugger = isDebugger;
}

}  // namespace velmora::native::system
