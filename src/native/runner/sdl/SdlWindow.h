// A window of the desktop's window system, through SDL2: its client area is
// the native stage. It hands the window's events to WindowDriver in the
// host's terms (left button and motion, fingers, keys with the host's key
// codes, leaving, size, focus, closing) and shows each picture by copying it
// into the window's surface. Only this library (velmora_window) links SDL.
//
// Fingers arrive once: SDL is told not to make mouse events of them (and any
// it makes anyway are dropped), since WindowInput makes the primary finger's
// mouse events itself.
//
//   native::runner::SdlWindow window("Velmora", 800, 600);
//   native::runner::WindowDriver(runner, window).run();
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "native/runner/WindowPlatform.h"

struct SDL_Window;
union SDL_Event;

namespace native::runner {

class SdlWindow : public WindowPlatform {
public:
    // Opens a resizable window with a client area of width x height pixels
    // (1 to 16384 each; else ArgumentError). A native::Error with the window
    // system's message when it refuses the window, and when there is no
    // display: one that names each display of the environment (DISPLAY,
    // WAYLAND_DISPLAY) with SDL's reason why it cannot be opened, or says
    // that none is set. SDL's invisible stand-ins ("offscreen", "dummy") are
    // taken only when SDL_VIDEODRIVER names them.
    SdlWindow(const std::string& title, std::int32_t width, std::int32_t height);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool waitEvent(double timeoutMs, WindowEvent& event) override;
    // Looks at the queue as it is, without fetching the window system's new
    // events, and takes nothing from it.
    bool closeRequested() override;
    // Copies the picture into the window's surface, the overlapping part when
    // the sizes differ (a resize on its way), and shows it. A native::Error
    // when the window system refuses.
    void present(std::span<const std::uint8_t> rgba, std::int32_t width,
                 std::int32_t height) override;

    // --- For tests: events put into the window's queue, as the window system
    // would deliver them, and the surface read back. ------------------------------
    enum class FingerPhase { DOWN, MOVE, UP };
    void injectMouseButton(bool down, std::int32_t x, std::int32_t y);
    void injectMouseMotion(std::int32_t x, std::int32_t y);
    // x and y in 0..1 of the window's size.
    void injectFinger(FingerPhase phase, std::int64_t finger, double x, double y,
                      double pressure = 1);
    // A key by the window system's name for it ("A", "Right", "Keypad 5",
    // "Left Shift", "Escape"), with or without Shift held. An unknown name is
    // an ArgumentError.
    void injectKey(bool down, const std::string& name, bool shift = false);
    void injectClose();
    // Events that the window hands on to no one (wheel turns).
    void injectIgnored(int count);
    // The surface's pixel as 0xRRGGBB; 0 outside it.
    std::uint32_t surfacePixel(std::int32_t x, std::int32_t y) const;

private:
    SDL_Window* mWindow = nullptr;
    std::vector<SDL_Event> mQueued;  // scratch for closeRequested
};

}  // namespace native::runner
