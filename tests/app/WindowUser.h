// A user of the private X server's windows (DISPLAY), through the X protocol
// alone: finds a program's window by its title, reads its pixels, moves the
// pointer over it, asks it to close as a window manager's close button does,
// presses keys, and resizes it.
//
//   app_test::WindowUser user;
//   if (user.findWindow("Main", std::chrono::seconds(30))) {
//       user.movePointer(100, 100);
//       user.requestClose();
//   }
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace app_test {

class WindowUser {
public:
    // Connects to DISPLAY; connected() says whether that worked.
    WindowUser();
    ~WindowUser();
    WindowUser(const WindowUser&) = delete;
    WindowUser& operator=(const WindowUser&) = delete;

    bool connected() const;
    // Waits up to `timeout` for a mapped top-level window of that title and
    // takes it as the window that the calls below act on.
    bool findWindow(const std::string& title, std::chrono::milliseconds timeout);
    // The window's pixel as 0xRRGGBB, as the screen shows it.
    std::uint32_t pixel(int x, int y);
    // Moves the pointer to (x, y) in the window, as a mouse does.
    void movePointer(int x, int y);
    // The window manager's close request (WM_DELETE_WINDOW).
    void requestClose();
    // Presses and releases the key of that keysym name ("Escape",
    // "odiaeresis") in the window, with those modifiers held (X's state
    // mask: 1 is Shift).
    void pressKey(const std::string& name, unsigned int modifiers = 0);
    // Gives the window that client-area size, as a user's dragging does.
    void resize(int width, int height);

private:
    struct Connection;
    std::unique_ptr<Connection> mConnection;
};

}  // namespace app_test
