// The main class asks its GPU layer for a context profile by profile, on the
// manual clock, against the layer's scripted failures and drivers; fatal
// errors show a panel in the native overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "velmora/core/VelmoraTestSupport.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Error.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/Graphics.h"
#include "velmora/native/display/ImageDecoder.h"
#include "velmora/native/display/ImageEncoder.h"
#include "velmora/native/display/OverlayCompositor.h"
#include "velmora/native/display/PixelTestSupport.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/events/ErrorEvent.h"
#include "velmora/native/system/Capabilities.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/utils/UncaughtErrors.h"

namespace {

using coretest::EventLoop;
using velmora::core::Velmora;
using velmora::native::display::Stage3D;
using velmora::native::display3D::Context3D;

// Order counts here: the tests compare the recorded requests with this list as a whole, so it
// states both which profiles "auto" tries and in which sequence. `failAll` scripts one failure for
// each entry.
const std::vector<std::string> AUTO = {"standardExtended", "standard", "standardConstrained",
                                       "baselineExtended", "baseline", "baselineConstrained"};

// Expected text for error 3702 on the "Desktop" player type; "PlugIn" names wmode instead of
// renderMode. Log entries carry it behind the "[Velmora] " prefix, event arguments without it.
constexpr const char* NO_CONTEXT_DESKTOP =
    "Context3D not available! Possible reasons: wrong renderMode or missing device support.";

// Failures and drivers are scripted on the layer of the current `nativeStage` before an instance
// is requested, then the manual clock is run and the layer's request list read back. Replacing
// `nativeStage` therefore has to come before any scripting.
class VelmoraNegotiationTest : public coretest::HeadlessStage {
protected:
    // The first profile is asked for while `create` is still running, so a scripted failure must
    // be in place before this call. A throw from `create` leaves before `record`, and nothing of
    // that instance is then recorded.
    std::shared_ptr<Velmora> request(const velmora::native::Value& profile,
                                     const std::string& renderMode = "auto") {
        auto velmora =
            Velmora::create(rootClass, nativeStage, nullptr, nullptr, renderMode, profile);
        record(*velmora);
        return velmora;
    }
    // The profiles that the layer was asked for, and when (ms).
    std::vector<std::string> requestedProfiles() const {
        std::vector<std::string> profiles;
        for (const auto& r : layer()->requests())
            profiles.push_back(r.profile.value_or("null"));
        return profiles;
    }
    // Milliseconds on the manual clock, in the same order as `requestedProfiles`, so equal indexes
    // describe the same request.
    std::vector<double> requestTimes() const {
        std::vector<double> times;
        for (const auto& r : layer()->requests())
            times.push_back(r.time);
        return times;
    }
    // A later `simulateFailure` for one of these profiles replaces the failure set here, which is
    // how a test gives a single profile a different outcome.
    void failAll(Stage3D::Failure failure) {
        for (const auto& profile : AUTO)
            layer()->simulateFailure(profile, failure);
    }
    // Counts the "error" events that reach a listener behind the instance's own.
    void listenBehind() {
        // Priority -1 puts this listener after those of default priority. An error that the
        // instance stops while it still has profiles to try does not get here, so the count shows
        // which errors were let through.
        layer()->addEventListener(
            "error", velmora::native::Function::of([this] { ++errorsBehind; }), false, -1);
    }
    // A fresh native stage with fresh layers, for one case of a table.
    void freshStage() {
        // The layer keeps its request list and its scripted failures, so a table case that reused
        // the stage would see those of the case before. `events` belongs to the fixture and has to
        // be emptied separately.
        nativeStage = std::make_shared<velmora::native::display::Stage>(64, 48);
        events.clear();
    }
    int errorsBehind = 0;
};

TEST_F(VelmoraNegotiationTest,
       AutoAsksForSixProfilesOneMillisecondApartAndOnlyTheLastErrorIsFatal) {
    failAll(Stage3D::Failure::ERROR_EVENT);
    listenBehind();
    // Capturing starts before the request, so a line logged for any of the six attempts would show
    // up in the comparison below.
    velmora::native::LogCapture log;
    auto velmora = request("auto");
    run(20);

    EXPECT_EQ(requestedProfiles(), AUTO);
    // The first request is made during construction at 0; each error then schedules the next one 1
    // ms later, which puts the sixth at 5.
    EXPECT_EQ(requestTimes(), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    for (const auto& r : layer()->requests())
        EXPECT_EQ(r.renderMode, "auto");
    EXPECT_EQ(events, std::vector<std::string>{"fatalError"});
    // Six errors were dispatched, but the first five were stopped by the instance because a
    // profile remained. The sixth alone passes on to the listener behind it.
    EXPECT_EQ(errorsBehind, 1);
    EXPECT_FALSE(velmora->profile().has_value());
    EXPECT_FALSE(velmora->contextValid());
    // No line per request: the fatal error's entry alone.
    EXPECT_EQ(log.entries(),
              std::vector<std::string>{std::string("[Velmora] ") + NO_CONTEXT_DESKTOP});
}

// Two error events before the retry fires still make one next request: no
// profile is skipped and no retry outlives the negotiation.
TEST_F(VelmoraNegotiationTest, ErrorsThatComeTogetherMakeOneRetry) {
    failAll(Stage3D::Failure::ERROR_EVENT);
    auto velmora = request("auto");
    // Both errors are dispatched before the clock moves, in addition to the scripted one that the
    // first request still has coming. If each scheduled its own retry, several profiles would be
    // asked for at 1 ms.
    for (int i = 0; i < 2; ++i) {
        layer()->dispatchEvent(std::make_shared<velmora::native::events::ErrorEvent>(
            "error", false, false, "Busy", 3702));
    }
    run(20);
    EXPECT_EQ(requestedProfiles(), AUTO);
    EXPECT_EQ(requestTimes(), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(events, std::vector<std::string>{"fatalError"});
}

TEST_F(VelmoraNegotiationTest, ASoftwareDriverIsRefusedWhileProfilesRemainUnderAuto) {
    struct Case {
        const char* what;
        const char* renderMode;
        velmora::native::Value profile;
        std::vector<std::string> requested;
        const char* accepted;
    };
    // The same software driver is refused only when the mode is "auto" and another profile is
    // left. In the first case five contexts are turned down and the sixth is taken for want of an
    // alternative; in the second the mode itself asks for software; in the third the first profile
    // is already the last.
    const Case cases[] = {
        {"auto", "auto", "auto", AUTO, "baselineConstrained"},
        {"software mode", "software", "auto", {"standardExtended"}, "standardExtended"},
        {"one profile", "auto", "baseline", {"baseline"}, "baseline"},
    };
    for (const Case& c : cases) {
        freshStage();
        layer()->simulateDriver(Context3D::Driver::SOFTWARE);
        auto velmora = request(c.profile, c.renderMode);
        run(20);
        EXPECT_EQ(requestedProfiles(), c.requested) << c.what;
        // Refused contexts never reach the instance: one set-up, of the accepted one.
        EXPECT_EQ(events, (std::vector<std::string>{"context3DCreate", "rootCreated"})) << c.what;
        EXPECT_EQ(velmora->profile(), velmora::native::NullableString(c.accepted)) << c.what;
        EXPECT_EQ(velmora->context()->profile(), c.accepted) << c.what;
        EXPECT_NE(velmora->context()->driverInfo().find("Software"), std::string::npos);
        velmora->dispose();
    }
}

TEST_F(VelmoraNegotiationTest, TheRealDriverIsGrantedForTheLastProfile) {
    // llvmpipe reports a software driver and a GPU a hardware one: either is
    // taken for the only profile asked for.
    auto velmora = request("baselineConstrained");
    run(5);
    ASSERT_TRUE(velmora->contextValid());
    EXPECT_EQ(velmora->profile(), velmora::native::NullableString("baselineConstrained"));
    velmora->stage()->setColor(0x204080);
    // Rendering must come before the pixel is read: the stage colour 0x204080 reaches the back
    // buffer as the opaque value 0xFF204080.
    velmora->render();
    EXPECT_EQ(pixel(*velmora->context(), 10, 10), 0xFF204080u);
}

TEST_F(VelmoraNegotiationTest, AGivenListIsTriedInOrderAndEmptiedAsItGoes) {
    // The two kinds of failure take different routes: this one is thrown out of the request
    // itself, during construction, while the next arrives later as an event. With profiles left,
    // both must lead to a retry.
    layer()->simulateFailure("standard", Stage3D::Failure::THROW);
    layer()->simulateFailure("baselineExtended", Stage3D::Failure::ERROR_EVENT);
    // The instance removes entries from this very array rather than from a copy, so the caller can
    // watch it shrink from three entries to two and then to none.
    auto profiles = velmora::native::Value::array({"standard", "baselineExtended", "baseline"});
    auto velmora = request(profiles);
    EXPECT_EQ(profiles.asArray()->size(), 2u);  // the first is asked for at once
    run(20);
    EXPECT_TRUE(profiles.asArray()->empty());
    EXPECT_EQ(requestedProfiles(),
              (std::vector<std::string>{"standard", "baselineExtended", "baseline"}));
    // A throw costs the same 1 ms as an error event: "standard" throws at 0, "baselineExtended" is
    // asked for at 1 and fails, and "baseline" follows at 2.
    EXPECT_EQ(requestTimes(), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(velmora->profile(), velmora::native::NullableString("baseline"));
    EXPECT_EQ(events, (std::vector<std::string>{"context3DCreate", "rootCreated"}));
}

TEST_F(VelmoraNegotiationTest, TheFatalMessagesNameTheSettingOrTheLayersText) {
    struct Case {
        const char* playerType;
        std::int32_t errorID;
        std::string message;
    };
    // For 3702 the message depends on the player type. For 3691 the layer's own text is quoted
    // behind "Stage3D error: ".
    const Case cases[] = {
        {"Desktop", 3702, NO_CONTEXT_DESKTOP},
        {"PlugIn", 3702,
         "Context3D not available! Possible reasons: wrong wmode or missing device support."},
        {"PlugIn", 3691, "Stage3D error: Resource limit exceeded"},
    };
    for (const Case& c : cases) {
        freshStage();
        velmora::native::system::Capabilities::setPlayerType(c.playerType);
        std::vector<std::string> messages;
        // With 3702 the only profile fails (no retry); any other error comes
        // once the negotiation has ended.
        if (c.errorID == 3702) layer()->simulateFailure("baseline", Stage3D::Failure::ERROR_EVENT);
        auto velmora = request("baseline");
        // Adding the listener after the request loses nothing, as the scripted error is delivered
        // only when the clock runs. The message is the second argument, behind the event, hence a
        // body that takes two.
        velmora->addEventListener("fatalError",
                                  velmora::native::Function::fromBody(
                                      2, [&](std::span<const velmora::native::Value> args) {
                                          messages.push_back(args[1].toString());
                                          return velmora::native::Value();
                                      }));
        if (c.errorID != 3702) settle();
        velmora::native::LogCapture log;
        if (c.errorID == 3702) {
            run(20);
            // A list of one profile is used up by the first request, so its failure is fatal at
            // once and no retry follows.
            EXPECT_EQ(layer()->requests().size(), 1u);
        } else {
            layer()->dispatchEvent(std::make_shared<velmora::native::events::ErrorEvent>(
                "error", false, false, "Resource limit exceeded", c.errorID));
        }
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.playerType;
        EXPECT_EQ(log.entries(), std::vector<std::string>{"[Velmora] " + c.message});
        // The host learns of it too (it keeps the first): the runner ends with it.
        EXPECT_EQ(velmora::native::utils::UncaughtErrors::fatalError(),
                  std::optional<std::string>(cases[0].message));
        EXPECT_FALSE(velmora->isStarted());
        velmora->dispose();
    }
}

TEST_F(VelmoraNegotiationTest, AThrowOnTheLastProfileEscapesTheTimerAndTheListenersStay) {
    failAll(Stage3D::Failure::ERROR_EVENT);
    // Overrides what `failAll` set for the sixth profile: five failures come as events and
    // schedule retries, and the last is thrown inside the timer callback, from where it travels
    // out through `run`.
    layer()->simulateFailure("baselineConstrained", Stage3D::Failure::THROW);
    auto velmora = request("auto");
    try {
        run(20);
        ADD_FAILURE() << "no error";
    } catch (const velmora::native::Error& e) {
        EXPECT_EQ(e.errorID(), 3702);
    }
    EXPECT_EQ(layer()->requests().size(), 6u);
    // The throw takes the place of the fatal error event: the caller of the clock gets the
    // exception, and the instance has dispatched nothing so far.
    EXPECT_TRUE(events.empty());
    // A context that the layer hands out later is still taken and set up.
    layer()->simulateFailure("standard", Stage3D::Failure::NONE);
    // Asks the layer directly, past the instance, which takes the context only because its
    // listeners are still registered.
    layer()->requestContext3D("auto", std::string("standard"));
    EventLoop::advance(1);
    EXPECT_TRUE(velmora->contextValid());
    EXPECT_EQ(events, (std::vector<std::string>{"context3DCreate", "rootCreated"}));
    // The instance reports the profile it last asked for itself, not "standard", under which this
    // context was requested.
    EXPECT_EQ(velmora->profile(), velmora::native::NullableString("baselineConstrained"));
}

TEST_F(VelmoraNegotiationTest, AThrowOnTheOnlyProfileFailsTheConstructionWithoutTrace) {
    layer()->simulateFailure("baseline", Stage3D::Failure::THROW);
    // With no profile left to try, the error leaves the constructor, so there is no instance to
    // dispose of; the checks below make sure that none stays registered either.
    EXPECT_THROW(request("baseline"), velmora::native::Error);
    EXPECT_TRUE(Velmora::all().empty());
    EXPECT_EQ(Velmora::current(), nullptr);
    // The negotiation's listeners went with the instance.
    layer()->simulateFailure("baseline", Stage3D::Failure::NONE);
    int heard = 0;
    // This counter proves that the layer really handed out a context. Without it, a null
    // `current()` below could just mean that nothing had happened.
    layer()->addEventListener("context3DCreate", velmora::native::Function::of([&] { ++heard; }),
                              false, -1);
    layer()->requestContext3D("auto", std::string("baseline"));
    run(5);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(Velmora::current(), nullptr);
}

TEST_F(VelmoraNegotiationTest, DisposeEndsANegotiationAndItsPendingRetry) {
    failAll(Stage3D::Failure::ERROR_EVENT);
    auto velmora = request("auto");
    EventLoop::advance(0);  // the first answer: a retry waits 1 ms
    ASSERT_EQ(layer()->requests().size(), 1u);
    velmora->dispose();
    // Runs well past the 1 ms at which the retry was due; had `dispose` left it pending, a second
    // request would be recorded.
    run(20);
    EXPECT_EQ(layer()->requests().size(), 1u);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(layer()->hasEventListener("context3DCreate"));
    EXPECT_FALSE(layer()->hasEventListener("error"));
}

TEST_F(VelmoraNegotiationTest, WithoutLostContextHandlingANewContextShowsThePanel) {
    Velmora::setHandleLostContext(false);
    auto velmora = request("baseline");
    EventLoop::advance(1);
    // Counted beforehand because the check concerns only what the error adds: two children for one
    // panel, a background and a text field.
    const int overlayChildren = velmora->nativeOverlay()->numChildren();
    events.clear();
    velmora::native::LogCapture log;
    layer()->simulateDeviceLoss();
    EventLoop::advance(1);
    EXPECT_EQ(events, std::vector<std::string>{"fatalError"});
    EXPECT_EQ(velmora->nativeOverlay()->numChildren(), overlayChildren + 2);
    // The message is logged as two entries, yet it makes one event and one panel.
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{
                  "[Velmora] The application lost the device context!",
                  "[Velmora] Enable 'Velmora.handleLostContext' to avoid this error."}));
    EXPECT_FALSE(velmora->isStarted());
    velmora->render();  // the old context reads "Disposed": nothing happens
    EXPECT_EQ(events, std::vector<std::string>{"fatalError"});
}

// The panel over a 480 × 320 stage: a black rectangle at 0.8 over the whole
// stage and the message centred on it in a field three quarters as wide.
class FatalErrorPanelTest : public VelmoraNegotiationTest {
protected:
    void SetUp() override {
        VelmoraNegotiationTest::SetUp();
        // Replaced after the base set-up and before any request, so that the instance takes its
        // measures from this size: the field is 480 × 0.75 = 360 wide and starts at (480 − 360) /
        // 2 = 60.
        nativeStage = std::make_shared<velmora::native::display::Stage>(480, 320);
    }
};

TEST_F(FatalErrorPanelTest, TwoErrorsStackTwoPanelsLaidOutOverTheStage) {
    auto velmora = request("baseline");
    EventLoop::advance(1);
    velmora::native::LogCapture log;
    // A second error neither replaces the first panel nor is swallowed: each call logs, dispatches
    // and adds a panel of its own.
    velmora->stopWithFatalError("First failure");
    velmora->stopWithFatalError("Second failure");
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{"[Velmora] First failure", "[Velmora] Second failure"}));
    EXPECT_EQ(events, (std::vector<std::string>{"context3DCreate", "rootCreated", "fatalError",
                                                "fatalError"}));

    const auto& overlay = velmora->nativeOverlay();
    ASSERT_EQ(overlay->numChildren(), 4);
    // Each panel adds its background first and its text second, so the text lies on top. Panel 0
    // holds children 0 and 1, panel 1 holds 2 and 3.
    for (int panel = 0; panel < 2; ++panel) {
        auto background = std::dynamic_pointer_cast<velmora::native::display::Shape>(
            overlay->getChildAt(2 * panel));
        auto text = std::dynamic_pointer_cast<velmora::native::text::TextField>(
            overlay->getChildAt(2 * panel + 1));
        ASSERT_TRUE(background && text);
        using Kind = velmora::native::display::Graphics::Command::Kind;
        const auto& commands = background->graphics().commands();
        ASSERT_EQ(commands.size(), 3u);
        EXPECT_EQ(commands[0].kind, Kind::BeginFill);
        EXPECT_EQ(commands[0].color, 0x000000u);
        EXPECT_EQ(commands[0].alpha, 0.8);
        EXPECT_EQ(commands[1].kind, Kind::DrawRect);
        EXPECT_EQ((std::vector<double>(commands[1].values, commands[1].values + 4)),
                  (std::vector<double>{0, 0, 480, 320}));
        EXPECT_EQ(commands[2].kind, Kind::EndFill);

        EXPECT_EQ(text->text(), panel == 0 ? "First failure" : "Second failure");
        EXPECT_EQ(text->width(), 360);
        EXPECT_EQ(text->x(), 60);
        EXPECT_GT(text->height(), 0);
        // The height follows from the font's measurements, so the test fixes no number for it and
        // checks the centring relative to it.
        EXPECT_EQ(text->y(), (320 - text->height()) * 0.5);
        EXPECT_TRUE(text->wordWrap());
        EXPECT_EQ(text->autoSize(), "center");
        EXPECT_TRUE(text->background());
        EXPECT_EQ(text->backgroundColor(), 0x550000u);
        const auto& format = text->defaultTextFormat();
        EXPECT_EQ(format.font(), velmora::native::NullableString("Verdana"));
        EXPECT_EQ(format.size(), std::optional<double>(14));
        EXPECT_EQ(format.color(), std::optional<std::uint32_t>(0xFFFFFF));
        EXPECT_EQ(format.align(), velmora::native::NullableString("center"));
    }
}

TEST_F(FatalErrorPanelTest, ThePanelIsDrawnOverThePresentedFrame) {
    auto velmora = request("baseline");
    EventLoop::advance(1);
    std::vector<std::uint8_t> frame;
    // The bytes are copied into `frame`, as the span is only a view of the presented pixels. The
    // presenter has to be set before `render`, which calls it.
    velmora->context()->setPresenter([&](std::span<const std::uint8_t> rgba, int, int) {
        frame.assign(rgba.begin(), rgba.end());
    });
    velmora->stage()->setColor(0x3366CC);
    velmora->stopWithFatalError("The device went away");
    velmora->render();
    // Stops the test here if no frame came, since the loops below index `frame` without checking.
    ASSERT_EQ(frame.size(), 480u * 320u * 4u);

    velmora::native::display::OverlayCompositor compositor;
    // Blends the native overlay into `frame` in place; until then it holds the stage colour alone.
    compositor.compose(*nativeStage, frame, 480, 320);
    auto bitmap = std::make_shared<velmora::native::display::BitmapData>(480, 320, false, 0);
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 480; ++x) {
            const std::uint8_t* p = &frame[(y * 480 + x) * 4];
            // Turns RGBA bytes into an opaque ARGB word and ignores the fourth byte: 10, 20, 41
            // become 0xFF0A1429.
            bitmap->setPixel32(x, y, 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2]);
        }
    }
    const auto png = velmora::native::display::ImageEncoder::encodePng(*bitmap);
    const auto decoded = velmora::native::display::ImageDecoder::decode(png);

    // Outside the message: the stage colour under black at 0.8, each channel
    // a fifth of its value (0x33, 0x66, 0xCC give 10.2, 20.4, 40.8), within 2.
    const auto near = [](int actual, double expected) { return std::abs(actual - expected) <= 2; };
    // Two opposite corners and a point left of the field, as x = 30 lies before its edge at 60.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{477, 317}, std::pair{30, 160}}) {
        const std::uint32_t p = decoded->getPixel32(x, y);
        EXPECT_TRUE(near(pixels::red(p), 10.2) && near(pixels::green(p), 20.4) &&
                    near(pixels::blue(p), 40.8))
            << std::hex << p << " at " << std::dec << x << ", " << y;
    }
    // The message: a dark red field 360 wide from x = 60, centred in height,
    // with white ink inside it and nowhere else.
    const auto text = std::dynamic_pointer_cast<velmora::native::text::TextField>(
        velmora->nativeOverlay()->getChildAt(1));
    // The field may begin or end at half a pixel, so the edges are rounded inwards to rows it
    // covers fully: a height of 19 gives y = 150.5, hence top 151 and bottom 169.
    const int top = static_cast<int>(std::ceil(text->y()));
    const int bottom = static_cast<int>(text->y() + text->height());
    // This point and the next sit just inside two opposite corners of the field, where the centred
    // text leaves the plain background colour visible.
    EXPECT_EQ(decoded->getPixel32(61, top + 1), 0xFF550000u);
    EXPECT_EQ(decoded->getPixel32(418, bottom - 2), 0xFF550000u);
    int inkInside = 0;
    int inkOutside = 0;
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 480; ++x) {
            const std::uint32_t p = decoded->getPixel32(x, y);
            // Only near-white counts as ink. The field has no green or blue, and the darkened
            // stage stays around 41 at most, so neither is mistaken for text.
            if (pixels::red(p) < 200 || pixels::green(p) < 200 || pixels::blue(p) < 200) continue;
            // One row of slack at the top and bottom allows for the fractional edges rounded away
            // above.
            const bool inside = x >= 60 && x < 420 && y >= top - 1 && y <= bottom;
            ++(inside ? inkInside : inkOutside);
        }
    }
    EXPECT_GT(inkInside, 50);
    EXPECT_EQ(inkOutside, 0);
}

}  // namespace
