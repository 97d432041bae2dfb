/*
 * Checks how SystemUtil learns about its host and how it holds back calls while the application is
 * in the background. The tests play the host: they set a version string or an application
 * descriptor, or dispatch activation events, then compare the answers. What SystemUtil has read
 * stays in static state shared between tests, so the tests of the reading reset it for each case
 * before they set up a host. Order matters there, because some questions have a different answer
 * before the first initialize than after it.
 */
#include "velmora/utils/SystemUtil.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "velmora/native/ClassState.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/desktop/NativeApplication.h"
#include "velmora/native/system/Capabilities.h"
#include "velmora/native/system/HostFeatures.h"

namespace {

using velmora::native::desktop::NativeApplication;
using velmora::utils::SystemUtil;

// Each case starts from a host that SystemUtil has not read yet.
void freshHost(const std::string& version) {
    // The reset comes first, so that it cannot undo the version set for the new case.
    velmora::native::ClassState::resetAll();
    velmora::native::system::Capabilities::setVersion(version);
}

TEST(SystemUtilTest, ThePlatformAndVersionAreReadOnceFromTheHostsVersion) {
    struct Case {
        const char* hostVersion;
        const char* platform;
        const char* version;
        bool desktop;
        bool relaxedClear;
    };
    // The first three characters are the platform and the text after the space is the version;
    // "LN" is too short to have one. Only the exact codes LNX, WIN and MAC count as desktop. The
    // relaxed clear follows the leading number: 14 is too low and 15 is enough, whatever the
    // platform. A number too large for 32 bits still has to count as high, and one that is missing
    // as low.
    const Case cases[] = {
        {"LNX 15,0,0,0", "LNX", "15,0,0,0", true, true},
        {"WIN 14,0,0,179", "WIN", "14,0,0,179", true, false},
        {"MAC 15,0,0,152", "MAC", "15,0,0,152", true, true},
        {"AND 32,0,0,100", "AND", "32,0,0,100", false, true},
        {"IOS 9,0,0,0", "IOS", "9,0,0,0", false, false},
        {"win 15,0", "win", "15,0", false, true},  // the codes are matched case-sensitively
        {"LNX beta", "LNX", "beta", true, false},  // no digit at all
        {"LNX 99999999999999,1", "LNX", "99999999999999,1", true, true},
        {"LN", "LN", "", false, false},
    };
    for (const Case& c : cases) {
        freshHost(c.hostVersion);
        // Read before initialize: nothing is known yet.
        EXPECT_FALSE(SystemUtil::supportsRelaxedTargetClearRequirement()) << c.hostVersion;
        // Nothing has called initialize at this point, so platform() has to set off the reading
        // itself. The relaxed-clear question, which answered false just above, gets its real
        // answer only after this.
        EXPECT_EQ(SystemUtil::platform(), c.platform) << c.hostVersion;
        EXPECT_EQ(SystemUtil::version(), c.version) << c.hostVersion;
        EXPECT_EQ(SystemUtil::isDesktop(), c.desktop) << c.hostVersion;
        EXPECT_EQ(SystemUtil::supportsRelaxedTargetClearRequirement(), c.relaxedClear)
            << c.hostVersion;
        // A second initialize reads nothing again.
        velmora::native::system::Capabilities::setVersion("XYZ 1,0");
        SystemUtil::initialize();
        EXPECT_EQ(SystemUtil::platform(), c.platform) << c.hostVersion;
    }
}

TEST(SystemUtilTest, TheDescriptorSaysWhetherDepthAndStencilAreThere) {
    struct Case {
        const char* what;
        std::optional<std::string> descriptor;
        bool nativeApp;
        bool depthAndStencil;
    };
    // Without a descriptor the application is not native and depth and stencil are taken as
    // present. With one, the element must exist and say true, where case and surrounding spaces do
    // not matter. It must also belong to the namespace of the root element, whether by default or
    // by prefix, so the one under urn:other is treated as absent.
    const Case cases[] = {
        {"no descriptor", std::nullopt, false, true},
        {"true",
         "<application xmlns='urn:app:2'><initialWindow>"
         "<depthAndStencil>true</depthAndStencil></initialWindow></application>",
         true, true},
        {"TRUE, prefixed",
         "<a:application xmlns:a='urn:app'><a:initialWindow>"
         "<a:depthAndStencil> TRUE </a:depthAndStencil></a:initialWindow>"
         "</a:application>",
         true, true},
        {"false",
         "<application xmlns='urn:app'><initialWindow>"
         "<depthAndStencil>false</depthAndStencil></initialWindow></application>",
         true, false},
        {"absent", "<application xmlns='urn:app'><initialWindow/></application>", true, false},
        {"another namespace",
         "<application xmlns='urn:app'><initialWindow><depthAndStencil xmlns='urn:other'>true"
         "</depthAndStencil></initialWindow></application>",
         true, false},
    };
    for (const Case& c : cases) {
        freshHost("LNX 15,0,0,0");
        if (c.descriptor)
            NativeApplication::nativeApplication()->setApplicationDescriptor(*c.descriptor);
        // Before the descriptor is read the answer is true, even for the rows that end up false,
        // so this check has to stay ahead of initialize.
        EXPECT_TRUE(SystemUtil::supportsDepthAndStencil()) << c.what << ": before initialize";
        SystemUtil::initialize();
        EXPECT_EQ(SystemUtil::isNativeApp(), c.nativeApp) << c.what;
        EXPECT_EQ(SystemUtil::supportsDepthAndStencil(), c.depthAndStencil) << c.what;
    }
}

TEST(SystemUtilTest, CallsWaitForTheForegroundAndRunInOrder) {
    const auto& application = NativeApplication::nativeApplication();
    std::vector<std::string> calls;
    const auto note = velmora::native::Function::of(
        [&](const std::string& name, int n) { calls.push_back(name + std::to_string(n)); });
    // The application is active here, so the call runs at once and is not queued.
    SystemUtil::executeWhenApplicationIsActive(note, "now", 0);
    EXPECT_EQ(calls, std::vector<std::string>{"now0"});

    application->dispatchDeactivate();
    EXPECT_FALSE(SystemUtil::isApplicationActive());
    // The arguments have to be kept together with the queued function: they are given now but used
    // only at the activation.
    SystemUtil::executeWhenApplicationIsActive(note, "a", 1);
    SystemUtil::executeWhenApplicationIsActive(note, "b", 2);
    // A queued call that queues another: the application is active by then.
    SystemUtil::executeWhenApplicationIsActive(velmora::native::Function::of([&] {
        calls.push_back("c");
        SystemUtil::executeWhenApplicationIsActive(note, "inner", 3);
    }));
    // Still just "now0": the three calls made since the deactivation are waiting.
    EXPECT_EQ(calls.size(), 1u);
    application->dispatchActivate();
    EXPECT_TRUE(SystemUtil::isApplicationActive());
    SystemUtil::executeWhenApplicationIsActive(note, "after", 4);
    application->dispatchActivate();  // the queue is empty: nothing runs again
    // The activation runs a1, b2 and c in the order they were queued, and inner3 as a result of c.
    // after4 comes last because it was made once the queue had been worked off.
    EXPECT_EQ(calls, (std::vector<std::string>{"now0", "a1", "b2", "c", "inner3", "after4"}));

    // An empty function is refused at the call itself, not later when it would be run.
    EXPECT_THROW(SystemUtil::executeWhenApplicationIsActive(velmora::native::Function()),
                 velmora::native::TypeError);
}

TEST(SystemUtilTest, AThrowingQueuedCallLeavesOnlyTheCallsAfterItQueued) {
    const auto& application = NativeApplication::nativeApplication();
    std::vector<std::string> calls;
    const auto note =
        velmora::native::Function::of([&](const std::string& name) { calls.push_back(name); });
    SystemUtil::initialize();  // from here on it hears the application
    application->dispatchDeactivate();
    SystemUtil::executeWhenApplicationIsActive(note, "a");
    SystemUtil::executeWhenApplicationIsActive(velmora::native::Function::of([&] {
        calls.push_back("fails");
        throw std::runtime_error("queued call failed");
    }));
    SystemUtil::executeWhenApplicationIsActive(note, "c");
    // The exception leaves through the dispatch and reaches whoever activated the application. By
    // then "a" has run, and "c" has not been reached.
    EXPECT_THROW(application->dispatchActivate(), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "fails"}));
    // The next activation runs what was left, and no call twice.
    application->dispatchDeactivate();
    // If the failing call were still in the queue it would throw again here, so it must have been
    // taken out even though it did not finish.
    application->dispatchActivate();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "fails", "c"}));
}

TEST(SystemUtilTest, VideoTexturesAreAskedOfTheHostAtEachRead) {
    // Relies on the host flag being off at the start.
    EXPECT_FALSE(SystemUtil::supportsVideoTexture());
    velmora::native::system::HostFeatures::current().videoTextures = true;
    // An answer remembered from the first read would still be false here.
    EXPECT_TRUE(SystemUtil::supportsVideoTexture());
}

}  // namespace
