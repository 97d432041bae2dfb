// The game's own test: it plays the game headless as a player would, with
// touches and keys, frame by frame, and checks what the frames show. It
// prints each failed check and ends with status 1 if any failed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "Game.h"
#include "KeyCodes.h"
#include "velmora/animation/Juggler.h"
#include "velmora/core/Velmora.h"
#include "velmora/events/EnterFrameEvent.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Error.h"
#include "velmora/native/Function.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/WindowEvent.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/UncaughtErrors.h"

namespace {

using velmora::core::Velmora;
using velmora::events::EnterFrameEvent;
using velmora::native::runner::Runner;
using velmora::native::runner::WindowEvent;
using velmora::native::utils::EventLoop;

// n more frames, each 1/60 s after the one before, as a headless run makes
// them: the clock moves, then the frame runs (touches, "enterFrame", the
// juggler, drawing), then the timers that are due.
void runFrames(Runner& runner, int n) {
    for (int i = 0; i < n; ++i) {
        EventLoop::setTime(EventLoop::now() + 1000.0 / 60);
        runner.runFrame();
    }
}

// Input as the window sends it, through the runner: an error of a listener
// is written as "Uncaught ..." and counted, as in the window, and does not
// reach the test. A key reaches the listeners at once, between frames.
void press(Runner& runner, WindowEvent::Kind kind, std::uint32_t keyCode) {
    WindowEvent key;
    key.kind = kind;
    key.keyCode = keyCode;
    runner.deliver(key);
}

// The mouse at (x, y) of the window, which Velmora takes as touch 0 into
// its next frame.
void mouse(Runner& runner, WindowEvent::Kind kind, double x, double y) {
    WindowEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    runner.deliver(event);
}

// Failed checks print what they expected and count.
int failures = 0;

void check(bool ok, const std::string& what) {
    if (ok) return;
    std::cerr << "FAILED: " << what << '\n';
    ++failures;
}

struct Pixel {
    const char* what;
    int x, y;
    std::uint32_t colour;  // 0xRRGGBB
};

// The picture of the window shows each colour where it should, each channel
// within 8 of it (the GPU's rounding of blended colours).
void expectPixels(Runner& runner, const std::string& when, std::initializer_list<Pixel> pixels) {
    const auto rgba = runner.composeFrame();
    const int width = runner.stage()->stageWidth();
    for (const Pixel& pixel : pixels) {
        const std::uint8_t* at = &rgba[(std::size_t(pixel.y) * width + pixel.x) * 4];
        bool close = true;
        for (int channel = 0; channel < 3; ++channel) {
            const int wanted = int(pixel.colour >> (16 - 8 * channel)) & 0xFF;
            close = close && std::abs(at[channel] - wanted) <= 8;
        }
        char colours[40];
        std::snprintf(colours, sizeof colours, "%02X%02X%02X instead of %06X", at[0], at[1], at[2],
                      pixel.colour);
        check(close, when + ": " + pixel.what + " at (" + std::to_string(pixel.x) + ", " +
                         std::to_string(pixel.y) + ") is " + colours);
    }
}

constexpr std::uint32_t WHITE = 0xFFFFFF, GREEN = 0x00A000, RED = 0xC00000;

void play(Runner& runner) {
    const auto game = std::dynamic_pointer_cast<Game>(Velmora::current()->root());
    check(game != nullptr, "the first frame makes the game");
    if (!game) return;

    // Two "enterFrame" listeners of the test's own: the first raises on the
    // frame it is told to, the second counts its calls. Added now, they come
    // before the play scene's listener in every frame.
    int frame = 0, failOnFrame = -1, counted = 0;
    game->addEventListener(EnterFrameEvent::ENTER_FRAME, velmora::native::Function::of([&] {
                               if (++frame == failOnFrame)
                                   throw velmora::native::Error("a listener failed");
                           }));
    game->addEventListener(EnterFrameEvent::ENTER_FRAME,
                           velmora::native::Function::of([&] { ++counted; }));

    // The clock: the first frame ran at time 0 and made the scene; 15 more
    // make 0.25 s, and the button, moving 1000 units a second from x = 800,
    // has its left edge at 550 (551: Velmora reads the clock in whole
    // milliseconds).
    runFrames(runner, 15);
    expectPixels(
        runner, "after 16 frames",
        {{"the sliding button", 555, 300, GREEN}, {"left of the button", 545, 300, WHITE}});

    // A touch that leaves the button before it ends is no tap.
    runFrames(runner, 24);  // the button stands still at x = 300 from 0.5 s on
    mouse(runner, WindowEvent::Kind::MOUSE_DOWN, 400, 300);
    mouse(runner, WindowEvent::Kind::MOUSE_MOVE, 700, 300);
    mouse(runner, WindowEvent::Kind::MOUSE_UP, 700, 300);
    runFrames(runner, 2);
    expectPixels(runner, "a touch that ended beside the button",
                 {{"the button", 400, 300, GREEN}, {"its left end", 305, 265, GREEN}});

    // A tap on the button: the play scene, its ship from (380, 280) to (420, 320).
    mouse(runner, WindowEvent::Kind::MOUSE_DOWN, 400, 300);
    mouse(runner, WindowEvent::Kind::MOUSE_UP, 400, 300);
    runFrames(runner, 2);
    expectPixels(runner, "a tap on the button",
                 {{"the ship", 400, 300, RED}, {"no button", 305, 265, WHITE}});

    // Right held for 30 frames (0.5 s) at 300 units a second: 150 to the right.
    press(runner, WindowEvent::Kind::KEY_DOWN, key_code::RIGHT);
    runFrames(runner, 30);
    press(runner, WindowEvent::Kind::KEY_UP, key_code::RIGHT);
    runFrames(runner, 2);
    expectPixels(runner, "the ship moved right",
                 {{"left of the ship", 525, 300, WHITE},
                  {"its left end", 535, 300, RED},
                  {"its right end", 565, 300, RED},
                  {"right of it", 575, 300, WHITE}});

    // Left held for 30 frames, and a listener raises in the 10th: that frame
    // ends at the error, so the listeners after it (the counter, the ship's
    // move) do not run and nothing is drawn; the next frame runs as usual.
    press(runner, WindowEvent::Kind::KEY_DOWN, key_code::LEFT);
    runFrames(runner, 9);
    failOnFrame = frame + 1;
    const auto presented = runner.presentedFrames();
    const auto uncaught = velmora::native::utils::UncaughtErrors::count();
    const int countedBefore = counted;
    runFrames(runner, 1);  // "Uncaught Error: a listener failed" on standard error
    check(runner.presentedFrames() == presented, "the frame with the error is not drawn");
    check(counted == countedBefore, "the listener after the failed one does not run");
    check(velmora::native::utils::UncaughtErrors::count() == uncaught + 1, "the error is counted");
    runFrames(runner, 1);
    check(runner.presentedFrames() == presented + 1, "the next frame is drawn");
    check(counted == countedBefore + 1, "the next frame calls the listener");
    runFrames(runner, 19);
    press(runner, WindowEvent::Kind::KEY_UP, key_code::LEFT);
    runFrames(runner, 2);
    // 29 frames of moving: 145 to the left, from x = 530 to 385.
    expectPixels(runner, "the ship moved left, one frame short",
                 {{"left of the ship", 382, 300, WHITE},
                  {"its left end", 388, 300, RED},
                  {"its right end", 422, 300, RED},
                  {"right of it", 428, 300, WHITE}});

    // Escape: the menu again. Enter leaves it while its button still
    // slides: the menu's dispose() takes the tween out of the juggler.
    press(runner, WindowEvent::Kind::KEY_DOWN, key_code::ESCAPE);
    runFrames(runner, 1);
    // The button alone: the test must not keep the old menu alive.
    const auto button =
        std::dynamic_pointer_cast<velmora::display::Sprite>(game->getChildAt(0))->getChildAt(0);
    check(Velmora::currentJuggler()->containsTweens(button), "the new menu's button slides");
    press(runner, WindowEvent::Kind::KEY_DOWN, key_code::ENTER);
    check(!Velmora::currentJuggler()->containsTweens(button), "the old menu's tween is gone");
    runFrames(runner, 40);
    expectPixels(runner, "Enter on the menu",
                 {{"the new ship", 400, 300, RED}, {"no button", 700, 300, WHITE}});
}

}  // namespace

int main() {
    // A headless run's clock, which moves only when the test moves it.
    EventLoop::useManualClock(0);
    {
        Runner runner(800, 600);
        runner.start(Game::mainClass());
        runner.runFrame();  // the first frame, at time 0: the context comes, the game is made
        play(runner);
        // The end that runApplication would tell: the one error that the
        // test raised on purpose. Another error, or a Velmora instance that
        // was made and never started, would show here too.
        std::ostringstream ending;
        runner.finish(ending, "the test's frames");
        check(ending.str() ==
                  "The run reported 1 uncaught error: the test's frames may not show the scene\n",
              "the run's end: " + ending.str());
    }
    // As runApplication ends a run: the framework's instance goes while
    // everything that it uses still stands.
    velmora::native::ClassState::resetAll();
    if (failures > 0) std::cerr << "Failed checks: " << failures << '\n';
    return failures == 0 ? 0 : 1;
}
