#include "velmora/native/runner/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Error.h"
#include "velmora/native/display3D/Context3DProfile.h"
#include "velmora/native/display3D/toFloat32.h"

namespace velmora::native::runner {

namespace {

constexpr std::uint32_t LOCATION_STANDARD = 0, LOCATION_LEFT = 1, LOCATION_RIGHT = 2,
                        LOCATION_NUM_PAD = 3;

[[noreturn]] void fail(const std::string& what) {
    throw Error(what + ": " + SDL_GetError());
}

// SDL's reason why its video driver of that name cannot start. SDL gives no
// reason of its own when it passes over a driver, and its message after a
// failed start with SDL_VIDEODRIVER set is not to be relied on, so the driver
// is tried alone.
std::string driverFailure(const char* name) {
    SDL_ClearError();
    if (SDL_VideoInit(name) == 0) {
        SDL_VideoQuit();
        return "it starts when tried again";
    }
    return SDL_GetError();
}

// Why no window can open: each display named in the environment with SDL's
// reason for it, or the driver that SDL_VIDEODRIVER asks for, or the lack of
// any display.
std::string noDisplay(const char* requested) {
    struct Display {
        const char* variable;
        const char* driver;
    };
    std::string reasons;
    for (const Display display :
         {Display{"DISPLAY", "x11"}, Display{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* name = SDL_getenv(display.variable);
        if (!name || !*name ||
            (requested && *requested && SDL_strcasecmp(requested, display.driver))) {
            continue;
        }
        reasons += reasons.empty() ? "" : "; ";
        reasons += std::string("the display \"") + name + "\" (" + display.variable +
                   ") cannot be opened: " + driverFailure(display.driver);
    }
    if (reasons.empty() && requested && *requested) {
        reasons = std::string("the video driver \"") + requested +
                  "\" (SDL_VIDEODRIVER) cannot start: " + driverFailure(requested);
    }
    if (reasons.empty()) reasons = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return "No window can open: " + reasons + "; use --headless";
}

// The last user of SDL also ends what SDL keeps for the process (its
// message-bus connection among it).
void quitIfLast() {
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void push(SDL_Event& event) {
    if (SDL_PushEvent(&event) < 0) fail("The window's event cannot be queued");
}

struct KeyCodes {
    std::uint32_t keyCode = 0;
    std::uint32_t charCode = 0;
    std::uint32_t location = LOCATION_STANDARD;
};

// Punctuation of the main block: the key's symbol and the host's key code.
struct Punctuation {
    char symbol;
    std::uint32_t keyCode;
};
constexpr Punctuation PUNCTUATION[] = {
    {';', 186}, {'=', 187}, {',', 188},  {'-', 189}, {'.', 190},  {'/', 191},
    {'`', 192}, {'[', 219}, {'\\', 220}, {']', 221}, {'\'', 222},
};
// The same keys by their place on the keyboard (a US layout's names).
struct PlacedKey {
    SDL_Scancode scancode;
    std::uint32_t keyCode;
};
constexpr PlacedKey PLACED_PUNCTUATION[] = {
    {SDL_SCANCODE_SEMICOLON, 186},    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},        {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},       {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},        {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},    {SDL_SCANCODE_NONUSBACKSLASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222},
};

// The key code of a key that the symbol table does not name (a letter of
// another layout, such as 'é' or 'ö'): that of the key in the same place on
// a US layout; 0 for a key that has no place there.
std::uint32_t placedKeyCode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 65 + std::uint32_t(scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return 49 + std::uint32_t(scancode - SDL_SCANCODE_1);
    }
    if (scancode == SDL_SCANCODE_0) return 48;
    for (const PlacedKey& key : PLACED_PUNCTUATION) {
        if (key.scancode == scancode) return key.keyCode;
    }
    return 0;
}

// The host's key code and key location of a key, and the character code of
// the keys that type a control character (Enter, Tab, Backspace, Escape,
// Delete): the characters that keys type on the user's layout come from the
// window system's text (typedCharacter), not from here.
KeyCodes hostKey(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) return {65 + std::uint32_t(sym - SDLK_a), 0};
    if (sym >= SDLK_0 && sym <= SDLK_9) return {48 + std::uint32_t(sym - SDLK_0), 0};
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return {112 + std::uint32_t(sym - SDLK_F1), 0};
    if (sym >= SDLK_F13 && sym <= SDLK_F15) return {124 + std::uint32_t(sym - SDLK_F13), 0};
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
        return {97 + std::uint32_t(sym - SDLK_KP_1), 0, LOCATION_NUM_PAD};
    }
    for (const Punctuation& p : PUNCTUATION) {
        if (sym == p.symbol) return {p.keyCode, 0};
    }
    switch (sym) {
        case SDLK_BACKSPACE:
            return {8, 8};
        case SDLK_TAB:
            return {9, 9};
        case SDLK_RETURN:
            return {13, 13};
        case SDLK_ESCAPE:
            return {27, 27};
        case SDLK_SPACE:
            return {32, 0};
        case SDLK_PAGEUP:
            return {33, 0};
        case SDLK_PAGEDOWN:
            return {34, 0};
        case SDLK_END:
            return {35, 0};
        case SDLK_HOME:
            return {36, 0};
        case SDLK_LEFT:
            return {37, 0};
        case SDLK_UP:
            return {38, 0};
        case SDLK_RIGHT:
            return {39, 0};
        case SDLK_DOWN:
            return {40, 0};
        case SDLK_INSERT:
            return {45, 0};
        case SDLK_DELETE:
            return {46, 127};
        case SDLK_CAPSLOCK:
            return {20, 0};
        case SDLK_LSHIFT:
            return {16, 0, LOCATION_LEFT};
        case SDLK_RSHIFT:
            return {16, 0, LOCATION_RIGHT};
        case SDLK_LCTRL:
            return {17, 0, LOCATION_LEFT};
        case SDLK_RCTRL:
            return {17, 0, LOCATION_RIGHT};
        case SDLK_LALT:
            return {18, 0, LOCATION_LEFT};
        case SDLK_RALT:
        case SDLK_MODE:  // AltGr of many layouts
            return {18, 0, LOCATION_RIGHT};
        case SDLK_KP_0:
            return {96, 0, LOCATION_NUM_PAD};
        case SDLK_KP_MULTIPLY:
            return {106, 0, LOCATION_NUM_PAD};
        case SDLK_KP_PLUS:
            return {107, 0, LOCATION_NUM_PAD};
        case SDLK_KP_ENTER:
            return {13, 13, LOCATION_NUM_PAD};
        case SDLK_KP_MINUS:
            return {109, 0, LOCATION_NUM_PAD};
        case SDLK_KP_PERIOD:
            return {110, 0, LOCATION_NUM_PAD};
        case SDLK_KP_DIVIDE:
            return {111, 0, LOCATION_NUM_PAD};
        default:
            return {placedKeyCode(key.scancode), 0};
    }
}

// The first character of UTF-8 text, 0 for none (or a broken sequence).
std::uint32_t firstCharacter(const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    int length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07u;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        code = code << 6 | (bytes[i] & 0x3Fu);
    }
    return code;
}

// The stage's size for a window of that size: the same, or held at the
// largest back buffer that every GPU profile draws, the sides in proportion.
std::pair<std::int32_t, std::int32_t> heldSize(std::int32_t width, std::int32_t height) {
    constexpr std::int32_t LIMIT = display3D::Context3DProfile::maxTextureSizeOfEveryProfile();
    if (width <= LIMIT && height <= LIMIT) return {width, height};
    const double scale = std::min(double(LIMIT) / width, double(LIMIT) / height);
    const auto side = [&](std::int32_t window) {
        return std::clamp(static_cast<std::int32_t>(std::lround(window * scale)), 1, LIMIT);
    };
    return {side(width), side(height)};
}

// The window event for an SDL event; false for one that the runner does not
// use. `scale` takes window pixels to stage pixels.
bool translate(const SDL_Event& in, WindowEvent& out, double scale) {
    using Kind = WindowEvent::Kind;
    out = WindowEvent();
    switch (in.type) {
        case SDL_QUIT:
            out.kind = Kind::CLOSE;
            return true;
        case SDL_WINDOWEVENT:
            switch (in.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.kind = Kind::RESIZE;
                    std::tie(out.width, out.height) = heldSize(in.window.data1, in.window.data2);
                    return true;
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    out.kind = Kind::HIDDEN;
                    return true;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    out.kind = Kind::SHOWN;
                    return true;
                case SDL_WINDOWEVENT_LEAVE:
                    out.kind = Kind::MOUSE_LEAVE;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.kind = Kind::FOCUS_GAINED;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.kind = Kind::FOCUS_LOST;
                    return true;
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = Kind::CLOSE;
                    return true;
                default:
                    return false;
            }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events made of a finger are dropped: the finger's own are delivered.
            if (in.button.which == SDL_TOUCH_MOUSEID || in.button.button != SDL_BUTTON_LEFT) {
                return false;
            }
            out.kind = in.type == SDL_MOUSEBUTTONDOWN ? Kind::MOUSE_DOWN : Kind::MOUSE_UP;
            out.x = in.button.x * scale;
            out.y = in.button.y * scale;
            return true;
        case SDL_MOUSEMOTION:
            if (in.motion.which == SDL_TOUCH_MOUSEID) return false;
            out.kind = Kind::MOUSE_MOVE;
            out.x = in.motion.x * scale;
            out.y = in.motion.y * scale;
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            out.kind = in.type == SDL_FINGERDOWN     ? Kind::FINGER_DOWN
                       : in.type == SDL_FINGERMOTION ? Kind::FINGER_MOVE
                                                     : Kind::FINGER_UP;
            out.finger = in.tfinger.fingerId;
            out.x = in.tfinger.x;
            out.y = in.tfinger.y;
            out.pressure = in.tfinger.pressure;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const KeyCodes codes = hostKey(in.key.keysym);
            out.kind = in.type == SDL_KEYDOWN ? Kind::KEY_DOWN : Kind::KEY_UP;
            out.keyCode = codes.keyCode;
            out.charCode = codes.charCode;
            out.keyLocation = codes.location;
            out.ctrlKey = (in.key.keysym.mod & KMOD_CTRL) != 0;
            out.altKey = (in.key.keysym.mod & KMOD_ALT) != 0;
            out.shiftKey = (in.key.keysym.mod & KMOD_SHIFT) != 0;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

SdlWindow::SdlWindow(const std::string& title, std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        throw ArgumentError("Invalid window size " + std::to_string(width) + " x " +
                            std::to_string(height));
    }
    // Fingers stay fingers and the mouse stays the mouse: WindowInput makes the
    // primary finger's mouse events.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The surface is the window system's own image (shared memory where it
    // can): SDL would otherwise probe for a GL driver to draw it with, which
    // a virtual X server may refuse outright.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGTERM, SIGINT and SIGHUP are the runner's (StopSignals); SDL's own handlers
    // would stay after the window is gone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Without a display SDL falls back to drawing nowhere; a window that
    // nobody sees would run on unnoticed, so it needs to be asked for by name.
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(requested && std::strcmp(requested, driver) == 0);
    if (!started || invisible) {
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const std::string message = noDisplay(requested);
        quitIfLast();
        throw Error(message);
    }
    mWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!mWindow) {
        const std::string message = std::string("The window cannot open: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        quitIfLast();
        throw Error(message);
    }
    mScale = double(heldSize(width, height).first) / width;
}

SdlWindow::~SdlWindow() {
    SDL_FreeSurface(mScaled);
    SDL_DestroyWindow(mWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    quitIfLast();
}

bool SdlWindow::waitEvent(double timeoutMs, WindowEvent& event) {
    // Whole milliseconds, rounded up so that the wait never ends early.
    const double wait = timeoutMs > 0 ? std::ceil(std::min(timeoutMs, 1e9)) : 0;
    const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(wait);
    SDL_Event sdlEvent;
    for (;;) {
        const Uint64 now = SDL_GetTicks64();
        const int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        const int got =
            wait == 0 ? SDL_PollEvent(&sdlEvent) : SDL_WaitEventTimeout(&sdlEvent, wait);
        if (!got) return false;
        if (translate(sdlEvent, event, mScale)) {
            if (event.kind == WindowEvent::Kind::RESIZE) {
                mScale = double(event.width) / std::max(1, sdlEvent.window.data1);
            } else if (event.kind == WindowEvent::Kind::KEY_DOWN ||
                       event.kind == WindowEvent::Kind::KEY_UP) {
                addTypedCharacter(sdlEvent.key.keysym.scancode, event);
            }
            return true;
        }
        // Once the wait is over, an event of no interest ends it: a steady
        // stream of them (a spinning wheel, say) never holds the frame back.
        if (wait == 0) return false;
    }
}

void SdlWindow::addTypedCharacter(int scancode, WindowEvent& event) {
    const auto key = static_cast<std::size_t>(scancode);
    if (key >= mTyped.size()) return;
    if (event.kind == WindowEvent::Kind::KEY_UP) {
        // The key-up tells the character that its key-down typed.
        if (mTyped[key] != 0) event.charCode = mTyped[key];
        return;
    }
    // The window system queues the text that a key typed right behind the
    // key's own event; a key that types nothing has none.
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT &&
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
        if (const std::uint32_t typed = firstCharacter(next.text.text); typed != 0) {
            event.charCode = typed;
        }
    }
    mTyped[key] = event.charCode;
}

bool SdlWindow::closeRequested() {
    // The queue's closes (quit and window events lie in this range), read in
    // place.
    const int count = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_WINDOWEVENT);
    if (count <= 0) return false;
    mQueued.resize(std::max(mQueued.size(), std::size_t(count)));
    const int peeked =
        SDL_PeepEvents(mQueued.data(), count, SDL_PEEKEVENT, SDL_QUIT, SDL_WINDOWEVENT);
    WindowEvent event;
    return std::any_of(
        mQueued.begin(), mQueued.begin() + std::max(peeked, 0), [&](const SDL_Event& queued) {
            return translate(queued, event, mScale) && event.kind == WindowEvent::Kind::CLOSE;
        });
}

void SdlWindow::present(std::span<const std::uint8_t> rgba, std::int32_t width,
                        std::int32_t height) {
    if (width <= 0 || height <= 0 || rgba.size() / 4 / std::size_t(width) < std::size_t(height)) {
        throw ArgumentError("Invalid picture of " + std::to_string(rgba.size()) + " bytes for " +
                            std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (!surface) fail("The window has no surface");
    // A window past the largest stage shows the held stage's picture scaled
    // to it, through a copy in the window's own pixel format.
    const bool scaled = std::pair(width, height) != std::pair(surface->w, surface->h) &&
                        heldSize(surface->w, surface->h) == std::pair(width, height);
    if (scaled && (!mScaled || mScaled->w != width || mScaled->h != height ||
                   mScaled->format->format != surface->format->format)) {
        SDL_FreeSurface(mScaled);
        mScaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, surface->format->format);
        if (!mScaled) fail("The window's picture cannot be scaled");
        SDL_SetSurfaceBlendMode(mScaled, SDL_BLENDMODE_NONE);
    }
    SDL_Surface* target = scaled ? mScaled : surface;
    const int w = std::min(width, target->w), h = std::min(height, target->h);
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) fail("The window is locked");
    const int converted = SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4,
                                            target->format->format, target->pixels, target->pitch);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (converted != 0) fail("The picture cannot be copied into the window");
    if (scaled && SDL_BlitScaled(mScaled, nullptr, surface, nullptr) != 0) {
        fail("The picture cannot be scaled to the window");
    }
    if (SDL_UpdateWindowSurface(mWindow) != 0) fail("The window cannot show the picture");
}

void SdlWindow::setShown(bool shown) {
    if (shown) {
        SDL_ShowWindow(mWindow);
    } else {
        SDL_HideWindow(mWindow);
    }
}

void SdlWindow::injectMouseButton(bool down, std::int32_t x, std::int32_t y) {
    SDL_Event event{};
    event.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(mWindow);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    push(event);
}

void SdlWindow::injectMouseMotion(std::int32_t x, std::int32_t y) {
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(mWindow);
    event.motion.x = x;
    event.motion.y = y;
    push(event);
}

void SdlWindow::injectFinger(FingerPhase phase, std::int64_t finger, double x, double y,
                             double pressure) {
    SDL_Event event{};
    event.tfinger.type = phase == FingerPhase::DOWN   ? SDL_FINGERDOWN
                         : phase == FingerPhase::MOVE ? SDL_FINGERMOTION
                                                      : SDL_FINGERUP;
    event.tfinger.touchId = 1;
    event.tfinger.fingerId = finger;
    event.tfinger.x = display3D::toFloat32(x);
    event.tfinger.y = display3D::toFloat32(y);
    event.tfinger.pressure = display3D::toFloat32(pressure);
    event.tfinger.windowID = SDL_GetWindowID(mWindow);
    push(event);
}

void SdlWindow::injectKey(bool down, const std::string& name, bool shift, const std::string& text) {
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) throw ArgumentError("Unknown key name \"" + name + "\"");
    SDL_Event event{};
    event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(mWindow);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
    push(event);
    if (!down || text.empty()) return;
    SDL_Event typed{};
    typed.text.type = SDL_TEXTINPUT;
    typed.text.windowID = event.key.windowID;
    SDL_strlcpy(typed.text.text, text.c_str(), sizeof typed.text.text);
    push(typed);
}

void SdlWindow::injectIgnored(int count) {
    for (int i = 0; i < count; ++i) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SDL_GetWindowID(mWindow);
        event.wheel.y = 1;
        push(event);
    }
}

void SdlWindow::injectClose() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    push(event);
}

std::uint32_t SdlWindow::surfacePixel(std::int32_t x, std::int32_t y) const {
    SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return 0;
    const int bytes = surface->format->BytesPerPixel;
    Uint32 value = 0;
    std::memcpy(&value,
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * bytes,
                std::min(bytes, 4));
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

}  // namespace velmora::native::runner
