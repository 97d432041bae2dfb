/*
 * Plays the user of another program's window over an Xlib connection of its own: it finds the
 * window by title, reads its pixels, and moves the pointer, types, resizes or asks it to close.
 * Check connected() first, then let findWindow succeed, since it stores the window id that the
 * later calls use without checking. The acting methods end with XSync, so the server has handled
 * the request on return, but the program may not have reacted yet; callers therefore poll pixel()
 * or wait for the program.
 */
#include "app/WindowUser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <thread>

namespace app_test {

struct WindowUser::Connection {
    ::Display* display = nullptr;
    ::Window window = 0;
};

namespace {

std::string titleOf(::Display* display, ::Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
    std::string title(name);
    XFree(name);
    return title;
}

// XGetImage fails on an unmapped window, so a title match alone is not enough for pixel().
bool viewable(::Display* display, ::Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// A window that went away (its program ended) is a failed request, not the
// end of the test: Xlib's own handler would exit the process.
int ignoreError(::Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

WindowUser::WindowUser() : mConnection(std::make_unique<Connection>()) {
    // The handler is process-wide, so it covers every Xlib connection in the test.
    XSetErrorHandler(ignoreError);
    // A null name makes Xlib read DISPLAY, which must already name the test's server.
    mConnection->display = XOpenDisplay(nullptr);
}

WindowUser::~WindowUser() {
    if (mConnection->display) XCloseDisplay(mConnection->display);
}

bool WindowUser::connected() const {
    return mConnection->display != nullptr;
}

bool WindowUser::findWindow(const std::string& title, std::chrono::milliseconds timeout) {
    ::Display* display = mConnection->display;
    if (!display) return false;
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Looks at least once, even with a zero timeout.
    do {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        // Only direct children of the root are searched, where a top-level window stands unless a
        // window manager reparents it.
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && mConnection->window == 0; ++i) {
                if (titleOf(display, children[i]) == title && viewable(display, children[i])) {
                    mConnection->window = children[i];
                }
            }
            if (children) XFree(children);
        }
        if (mConnection->window != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::uint32_t WindowUser::pixel(int x, int y) {
    // 0 when the window is gone.
    XImage* image =
        XGetImage(mConnection->display, mConnection->window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    // Keeps the 24 colour bits: 0xFF00A000 becomes 0x00A000.
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
}

void WindowUser::movePointer(int x, int y) {
    // With no source window the move is unconditional, and x, y count from the window's top-left
    // corner.
    XWarpPointer(mConnection->display, 0, mConnection->window, 0, 0, 0, 0, x, y);
    XSync(mConnection->display, False);
}

void WindowUser::requestClose() {
    ::Display* display = mConnection->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = mConnection->window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, which can
    // then shut down by itself.
    XSendEvent(display, mConnection->window, False, NoEventMask, &event);
    XSync(display, False);
}

void WindowUser::resize(int width, int height) {
    XResizeWindow(mConnection->display, mConnection->window, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    XSync(mConnection->display, False);
}

void WindowUser::pressKey(const std::string& name, unsigned int modifiers) {
    ::Display* display = mConnection->display;
    XSetInputFocus(display, mConnection->window, RevertToParent, CurrentTime);
    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = mConnection->window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.time = CurrentTime;
    event.xkey.state = modifiers;
    // The keycode follows the server's current layout; `modifiers` is sent separately, so "7" with
    // state 1 (Shift) types '/' on a German layout.
    event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
    for (const int type : {KeyPress, KeyRelease}) {
        event.xkey.type = type;
        XSendEvent(display, mConnection->window, True,
                   type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync(display, False);
}

}  // namespace app_test
