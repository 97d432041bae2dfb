/*
 * Puts a Stage3D layer through its request cycle: requestContext3D() schedules an answer, a later
 * turn of the event loop delivers it, and it arrives as a context3DCreate or an error event. The
 * Answers recorder listens for both, so a test reads what came back from two vectors. Time stands
 * still until EventLoop::advance() is called, so expectations about an answer follow such a call.
 * Further tests simulate failures, drivers and device loss, and the last one replaces a context
 * while it presents.
 */
#include "velmora/native/display/Stage3D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Value.h"
#include "velmora/native/events/ErrorEvent.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/setTimeout.h"

namespace {

using velmora::native::display::Stage3D;
using velmora::native::display3D::Context3D;
using velmora::native::utils::EventLoop;

// Records what a layer answers.
struct Answers {
    std::vector<std::shared_ptr<Context3D>> contexts;
    std::vector<int> errorIDs;

    // The listeners capture this, so an Answers must stay at its address and alive while the layer
    // can still dispatch. The layer is captured as a raw pointer, since a shared one inside the
    // layer's own listener would have the layer keep itself alive.
    explicit Answers(const std::shared_ptr<Stage3D>& layer) {
        layer->addEventListener("context3DCreate",
                                velmora::native::Function::of([this, raw = layer.get()] {
                                    // Read during the event, so the vector holds the context that
                                    // was current then and keeps it after the layer has moved on.
                                    contexts.push_back(raw->context3D());
                                }));
        layer->addEventListener(
            "error", velmora::native::Function::of(
                         [this](const std::shared_ptr<velmora::native::events::ErrorEvent>& e) {
                             errorIDs.push_back(e->errorID());
                         }));
    }
};

class Stage3DTest : public ::testing::Test {
protected:
    // On the manual clock a test decides when answers arrive, and none waits in real time.
    void SetUp() override { EventLoop::useManualClock(); }
    std::shared_ptr<Stage3D> layer = std::make_shared<Stage3D>();
};

TEST_F(Stage3DTest, AnswersARequestOnALaterTurnWithANewContext) {
    Answers answers(layer);
    layer->requestContext3D("auto", std::string("standardConstrained"));
    // The request itself changes nothing that can be seen: the context is still null and no event
    // has been dispatched.
    EXPECT_EQ(layer->context3D(), nullptr);
    EXPECT_TRUE(answers.contexts.empty());
    // Advancing by 0 runs what is already due without moving the time.
    EventLoop::advance(0);
    ASSERT_EQ(answers.contexts.size(), 1u);
    EXPECT_EQ(answers.contexts[0], layer->context3D());
    EXPECT_EQ(layer->context3D()->profile(), "standardConstrained");
    EXPECT_NE(layer->context3D()->driverInfo(), "Disposed");
}

TEST_F(Stage3DTest, RefusesBadArgumentsAtOnce) {
    struct Case {
        const char* renderMode;
        velmora::native::NullableString profile;
        const char* message;
    };
    // Names are matched with their case, so "Baseline" is refused. A null profile is refused too,
    // and its message carries no quotes.
    const Case cases[] = {
        {"hardware", std::string("baseline"), "Invalid render mode: \"hardware\""},
        {"auto", std::string("Baseline"), "Invalid profile: \"Baseline\""},
        {"software", std::nullopt, "Invalid profile: null"},
    };
    Answers answers(layer);
    for (const Case& c : cases) {
        try {
            layer->requestContext3D(c.renderMode, c.profile);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const velmora::native::ArgumentError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // A refused request must leave nothing scheduled; ten milliseconds give a stray answer time to
    // show.
    EventLoop::advance(10);
    EXPECT_TRUE(answers.contexts.empty());
    EXPECT_TRUE(answers.errorIDs.empty());
}

TEST_F(Stage3DTest, SimulatedFailuresAnswerWithAnErrorEventOrThrow) {
    Answers answers(layer);
    // Failures are set per profile, so these two stand side by side and the requested profile
    // picks which one applies.
    layer->simulateFailure("standard", Stage3D::Failure::ERROR_EVENT);
    layer->simulateFailure("baseline", Stage3D::Failure::THROW);
    layer->requestContext3D("auto", std::string("standard"));
    EventLoop::advance(0);
    EXPECT_EQ(answers.errorIDs, std::vector<int>{3702});
    EXPECT_EQ(layer->context3D(), nullptr);
    try {
        layer->requestContext3D("auto", std::string("baseline"));
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.errorID(), 3702);
    }
    // NONE lifts the failure for this profile, and the same request then succeeds.
    layer->simulateFailure("standard", Stage3D::Failure::NONE);
    layer->requestContext3D("auto", std::string("standard"));
    EventLoop::advance(0);
    EXPECT_EQ(answers.contexts.size(), 1u);
    // Still one: the error that was thrown for "baseline" did not also arrive as an event.
    EXPECT_EQ(answers.errorIDs.size(), 1u);
}

TEST_F(Stage3DTest, ReportsTheSimulatedDriver) {
    struct Case {
        Context3D::Driver driver;
        bool software;
    };
    for (const Case& c :
         {Case{Context3D::Driver::SOFTWARE, true}, {Context3D::Driver::HARDWARE, false}}) {
        // The same layer is asked twice, so the second case also shows that a new request picks up
        // a changed driver.
        layer->simulateDriver(c.driver);
        layer->requestContext3D("auto", std::string("baseline"));
        EventLoop::advance(0);
        EXPECT_EQ(layer->context3D()->driverInfo().find("Software") != std::string::npos,
                  c.software)
            << layer->context3D()->driverInfo();
    }
}

TEST_F(Stage3DTest, DeviceLossDisposesTheContextAndAnotherArrives) {
    Answers answers(layer);
    layer->requestContext3D("auto", std::string("baselineExtended"));
    EventLoop::advance(0);
    // Held here so the lost context can still be examined once the layer has replaced it.
    auto lost = layer->context3D();
    layer->simulateDeviceLoss();
    EXPECT_EQ(lost->driverInfo(), "Disposed");
    EXPECT_TRUE(lost->isDisposed());
    EXPECT_THROW(lost->clear(), velmora::native::Error);
    // No new request is made: the loss itself schedules the replacement, which keeps the profile
    // of the original request.
    EventLoop::advance(0);
    ASSERT_EQ(answers.contexts.size(), 2u);
    EXPECT_NE(answers.contexts[1], lost);
    EXPECT_NE(answers.contexts[1]->driverInfo(), "Disposed");
    EXPECT_EQ(answers.contexts[1]->profile(), "baselineExtended");
    // dispose(true) recreates in the same way; dispose(false) does not.
    answers.contexts[1]->dispose(true);
    EventLoop::advance(0);
    ASSERT_EQ(answers.contexts.size(), 3u);
    answers.contexts[2]->dispose(false);
    // Time enough for a replacement to appear if dispose(false) had wrongly asked for one.
    EventLoop::advance(10);
    EXPECT_EQ(answers.contexts.size(), 3u);
}

// As the framework negotiates with render mode "auto": a software context is
// refused while profiles remain and the next profile is requested 1 ms later.
TEST_F(Stage3DTest, SixRefusedSoftwareContextsInARowLeaveOneLiveContext) {
    const std::vector<std::string> profiles = {
        "standardExtended", "standard", "standardConstrained",
        "baselineExtended", "baseline", "baselineConstrained"};
    layer->simulateDriver(Context3D::Driver::SOFTWARE);
    Answers answers(layer);
    // Index of the next profile to request. It reaches 6 with the last request, and the listener
    // below then sets no further timer.
    std::size_t next = 0;
    auto request =
        velmora::native::Function::of([&] { layer->requestContext3D("auto", profiles[next++]); });
    layer->addEventListener("context3DCreate", velmora::native::Function::of([&] {
                                if (next < profiles.size())
                                    velmora::native::utils::setTimeout(request, 1);
                            }));
    request();
    // Steps of 1 ms let each timer be set in one turn and run in a later one; 20 steps are ample
    // for one direct request and five delayed ones.
    for (int ms = 0; ms < 20; ++ms)
        EventLoop::advance(1);
    ASSERT_EQ(answers.contexts.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Each new context disposes of the one before it, so the first five are dead although the
        // vector still holds them.
        EXPECT_EQ(answers.contexts[i]->driverInfo(), "Disposed") << i;
    }
    EXPECT_NE(answers.contexts[5]->driverInfo(), "Disposed");
    EXPECT_EQ(answers.contexts[5]->profile(), "baselineConstrained");
}

TEST_F(Stage3DTest, ALaterRequestSupersedesOneNotYetAnswered) {
    Answers answers(layer);
    layer->requestContext3D("auto", std::string("baseline"));
    layer->requestContext3D("software", std::string("standard"));
    // Both requests were pending at once; a single answer comes, for the second.
    EventLoop::advance(10);
    ASSERT_EQ(answers.contexts.size(), 1u);
    EXPECT_EQ(layer->context3D()->profile(), "standard");
}

TEST_F(Stage3DTest, RequestDeclaresTwoParametersForTheFrameworksExecute) {
    // length() counts declared parameters, and both count although requestContext3D() can also be
    // called without arguments.
    EXPECT_EQ(velmora::native::Function::bind(layer.get(), &Stage3D::requestContext3D).length(), 2);
}

}  // namespace

namespace {

// The presenter runs the event loop, where the layer answers a new request:
// the presenting context, which only the layer held, is disposed and let go
// while it presents. The presenter still reads its whole frame.
TEST_F(Stage3DTest, APresenterMayRunTheEventLoopThatReplacesItsContext) {
    layer->requestContext3D();
    EventLoop::advance(0);
    ASSERT_TRUE(layer->context3D());
    // A context needs a back buffer before it can be cleared; this one has 4 x 4 pixels.
    layer->context3D()->configureBackBuffer(4, 4, 0, false, false);
    layer->context3D()->clear(1, 0, 0, 1);
    // Weak, because a shared pointer here would keep the first context alive and expired() could
    // not become true.
    const std::weak_ptr<Context3D> first = layer->context3D();
    std::vector<std::uint8_t> seen;
    layer->context3D()->setPresenter([this, &seen](std::span<const std::uint8_t> rgba, int, int) {
        layer->requestContext3D();
        EventLoop::advance(0);
        // Copied after the context has been replaced, so the pixels behind the span must outlive
        // that replacement.
        seen.assign(rgba.begin(), rgba.end());
    });
    layer->context3D()->present();
    EXPECT_TRUE(first.expired());
    ASSERT_TRUE(layer->context3D());
    EXPECT_NE(layer->context3D()->driverInfo(), "Disposed");
    // 4 x 4 pixels of 4 bytes make 64 bytes; the loop below steps from pixel to pixel and expects
    // the opaque red of the clear.
    ASSERT_EQ(seen.size(), 4u * 4 * 4);
    for (std::size_t i = 0; i < seen.size(); i += 4) {
        EXPECT_EQ(std::vector(seen.begin() + i, seen.begin() + i + 4),
                  (std::vector<std::uint8_t>{255, 0, 0, 255}))
            << "pixel " << i / 4;
    }
}

}  // namespace
