// A window of the desktop's window system, through SDL2: its client area is
// the native stage. It hands the window's events to WindowDriver in the
// host's terms (left button and motion, fingers, keys with the host's key
// codes, leaving, size, being hidden or shown, focus, closing) and shows
// each picture by copying it into the window's surface. Only this library
// (velmora_window) links SDL.
//
// Every key that goes down is handed on. Its charCode is the character that
// it typed on the user's layout (the window system's text that comes with
// the key; the key-up repeats it), the control character of Enter, Tab,
// Backspace, Escape and Delete, else 0. Its keyCode is the host's code of
// the key's symbol (letters 65 to 90, digits 48 to 57, and so on); a key
// whose symbol has none (a letter of another layout, such as 'é' or 'ö')
// takes the code of the key in its place on a US layout, and one that has no
// such place 0.
//
// A window wider or taller than the largest back buffer of every GPU
// profile (2048) makes a stage held at that size, the sides in proportion:
// its resize, the mouse's positions and the pictures are in the stage's
// pixels, and each picture is scaled up to fill the window.
//
// Fingers arrive once: SDL is told not to make mouse events of them (and any
// it makes anyway are dropped), since WindowInput makes the primary finger's
// mouse events itself.
//
//   native::runner::SdlWindow window("Velmora", 800, 600);
//   native::runner::WindowDriver(runner, window).run();
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "velmora/native/runner/WindowPlatform.h"

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

namespace velmora::native::runner {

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
    // the sizes differ (a resize on its way), or scaled to the whole window
    // when the picture has the held stage's size of a window past the
    // largest back buffer; and shows it. A native::Error when the window
    // system refuses.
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
    // "Left Shift", "Escape"), with or without Shift held, and on the way
    // down the text that it typed (UTF-8; none when empty). An unknown name
    // is an ArgumentError.
    void injectKey(bool down, const std::string& name, bool shift = false,
                   const std::string& text = "");
    // Shows or hides the window, as the window system would.
    void setShown(bool shown);
    void injectClose();
    // Events that the window hands on to no one (wheel turns).
    void injectIgnored(int count);
    // The surface's pixel as 0xRRGGBB; 0 outside it.
    std::uint32_t surfacePixel(std::int32_t x, std::int32_t y) const;

private:
    // Fills in the character that a key typed (see above).
    void addTypedCharacter(int scancode, WindowEvent& event);

    SDL_Window* mWindow = nullptr;
    std::vector<SDL_Event> mQueued;  // scratch for closeRequested
    SDL_Surface* mScaled = nullptr;  // the picture before scaling, past the largest stage
    double mScale = 1;               // stage pixels per window pixel
    // The character that each key (by scancode) typed when it went down.
    std::array<std::uint32_t, 512> mTyped{};
};

}  // namespace velmora::native::runner
