// An X display of the test's own that holds each program's connection until
// the test lets it through to a real X server. A program that connects is
// then held in its start-up, inside its window system's set-up, for as long
// as the test wants: the test can act at that moment (send a signal), then
// let the program go on as if nothing had held it.
//
//   app_test::DisplayRelay relay(":5");             // the private X server's display
//   setenv("DISPLAY", relay.display().c_str(), 1);  // for the program about to start
//   ... start the program ...
//   relay.waitForConnection(std::chrono::seconds(60));
//   relay.release();                                // it connects through to ":5"
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace app_test {

class DisplayRelay {
public:
    // Listens as a free display number (an abstract local socket, which X
    // clients try first); display() is empty when none could be taken.
    explicit DisplayRelay(std::string target);
    ~DisplayRelay();
    DisplayRelay(const DisplayRelay&) = delete;
    DisplayRelay& operator=(const DisplayRelay&) = delete;

    // ":N", the display that programs connect to.
    const std::string& display() const { return mDisplay; }
    // Waits up to `timeout` for a program's first connection.
    bool waitForConnection(std::chrono::milliseconds timeout);
    // Connects the held connections, and every later one, through to the target.
    void release();

    // A display number that nothing listens on now, as ":N".
    static std::string unusedDisplay();

private:
    struct Link {
        int client = -1;
        int server = -1;  // -1 while held
    };
    void relay();
    void connectHeld();
    static bool pass(int from, int to);

    std::string mTarget;
    std::string mDisplay;
    int mListener = -1;
    int mWake[2] = {-1, -1};
    std::vector<Link> mLinks;  // the relay thread's own
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mConnections = 0;
    bool mReleased = false;
    bool mStopping = false;
    std::thread mThread;
};

}  // namespace app_test
