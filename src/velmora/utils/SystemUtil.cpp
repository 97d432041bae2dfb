/*
 * Reads facts about the host once and holds back calls while the application is in the background.
 * Everything is kept in one State, which initialize fills on first use and the two event handlers
 * update. executeWhenActive either runs a call at once or appends it to the queue that onActivate
 * empties in order. The getters that do not initialise return the defaults of State until
 * something else has done so.
 */
#include "velmora/utils/SystemUtil.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "velmora/native/ClassState.h"
#include "velmora/native/Error.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/system/Capabilities.h"
#include "velmora/native/system/HostFeatures.h"
#include "velmora/native/xml/XML.h"
#include "velmora/utils/nativeApplication.h"

namespace velmora::utils {

namespace {

// Owns copies of the arguments, since the span a caller passes may end long before the call runs.
struct Call {
    native::Function function;
    std::vector<native::Value> args;
};

struct State {
    bool initialized = false;
    bool applicationActive = true;
    std::deque<Call> waitingCalls;
    std::string platform;
    std::string version;
    bool nativeApp = false;
    bool supportsDepthAndStencil = true;
};

State& state() {
    static native::Lasting<State> s;
    // Runs once, with the first call of state(). The hook puts the defaults back, initialized
    // included, so the next initialize reads the host again and waiting calls are dropped.
    static const bool registered = native::ClassState::addResetHook([] { *s = State(); });
    (void)registered;
    return *s;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void SystemUtil::initialize() {
    State& s = state();
    if (s.initialized) return;
    // Set before the work, so a failure further down is not retried by each later getter.
    s.initialized = true;

    const std::string& hostVersion = native::system::Capabilities::version();
    // "WIN 32,0,0,1" gives "WIN" and "32,0,0,1". The length test is needed because substr(4)
    // throws on a text shorter than four characters.
    s.platform = hostVersion.substr(0, 3);
    s.version = hostVersion.size() > 4 ? hostVersion.substr(4) : std::string();

    try {
        const auto application = nativeApplication();
        // A missing application object takes the same way out as a failed read: the catch below.
        if (!application) throw native::TypeError::nullReference();
        // Functions without an object: they stay registered as long as the
        // application object lives.
        application->addEventListener(native::events::Event::ACTIVATE,
                                      native::Function::of([] { onActivate(); }), false, 0, true);
        application->addEventListener(native::events::Event::DEACTIVATE,
                                      native::Function::of([] { onDeactivate(); }), false, 0, true);
        const auto descriptor = application->applicationDescriptor();
        const std::string ns = descriptor->namespaceURI();
        const std::string text =
            descriptor->children("initialWindow", ns).children("depthAndStencil", ns).text();
        // Any text but "true" in some letter case, an empty one included, turns the flag off.
        s.supportsDepthAndStencil = lowerCase(text) == "true";
        s.nativeApp = true;
    } catch (const native::Error&) {
        // What was set before the failure stays: platform, version and any listener already added.
        s.nativeApp = false;
    }
}

void SystemUtil::onActivate() {
    State& s = state();
    // Set before the queue runs, so a queued call that asks for another one has it run at once.
    s.applicationActive = true;
    // Each call leaves the queue before it runs, so that a call that throws
    // ends the run without leaving the calls before it to run again. Calls
    // queued meanwhile wait behind the ones taken here.
    std::deque<Call> taken;
    taken.swap(s.waitingCalls);
    while (!taken.empty()) {
        Call call = std::move(taken.front());
        taken.pop_front();
        try {
            call.function.call(call.args);
        } catch (...) {
            // Taken from the back and pushed to the front, the rest keeps its order. With A, B and
            // C queued and B throwing, A and B are gone and C waits ahead of anything queued
            // meanwhile.
            State& now = state();
            while (!taken.empty()) {
                now.waitingCalls.push_front(std::move(taken.back()));
                taken.pop_back();
            }
            throw;
        }
    }
}

void SystemUtil::onDeactivate() {
    state().applicationActive = false;
}

void SystemUtil::executeWhenActive(const native::Function& call,
                                   std::span<const native::Value> args) {
    if (!call) throw native::TypeError::nullReference();
    initialize();
    State& s = state();
    if (s.applicationActive) {
        call.call(args);
    } else {
        s.waitingCalls.push_back({call, std::vector<native::Value>(args.begin(), args.end())});
    }
}

bool SystemUtil::isApplicationActive() {
    initialize();
    return state().applicationActive;
}

bool SystemUtil::isNativeApp() {
    initialize();
    return state().nativeApp;
}

bool SystemUtil::isDesktop() {
    initialize();
    const std::string& platform = state().platform;
    // The code holds at most three characters, so finding a name in it means being equal to it.
    for (const char* code : {"WIN", "MAC", "LNX"}) {
        if (platform.find(code) != std::string::npos) return true;
    }
    return false;
}

const std::string& SystemUtil::platform() {
    initialize();
    return state().platform;
}

const std::string& SystemUtil::version() {
    initialize();
    return state().version;
}

bool SystemUtil::supportsRelaxedTargetClearRequirement() {
    const std::string& version = state().version;
    std::size_t i = 0;
    // Leading characters that are not digits are skipped: "32,0,0,1" gives major 32, and a text
    // without digits gives false.
    while (i < version.size() && !std::isdigit(static_cast<unsigned char>(version[i])))
        ++i;
    if (i == version.size()) return false;
    // A run of digits too long for an int is a large number, not an overflow.
    long long major = 0;
    for (; i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])); ++i) {
        // Held at the int maximum after each digit, so the next multiplication by 10 fits a long
        // long.
        major =
            std::min<long long>(major * 10 + (version[i] - '0'), std::numeric_limits<int>::max());
    }
    return major >= 15;
}

bool SystemUtil::supportsDepthAndStencil() {
    return state().supportsDepthAndStencil;
}

bool SystemUtil::supportsVideoTexture() {
    return native::system::HostFeatures::current().videoTextures;
}

}  // namespace velmora::utils
