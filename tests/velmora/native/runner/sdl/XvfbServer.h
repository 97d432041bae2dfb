// A private X server (Xvfb) for the window's tests: started on a free
// display, with no TCP listener, and stopped with the test. DISPLAY points at
// it while it runs. When it cannot start, failure() says why, so that the
// test can skip.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace runner_test {

class XvfbServer {
public:
    // `screen`: the screen's width x height x depth.
    explicit XvfbServer(const std::string& screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) {
            mFailure = "no pipe for Xvfb";
            return;
        }
        // Xvfb writes the display number it took to the pipe once it is ready.
        // Without -noreset it resets when its last client leaves and refuses
        // connections meanwhile, so a test's second window could not open.
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                         screen, "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            mPid = 0;
            mFailure = "Xvfb cannot be started (is the xvfb package installed?)";
            return;
        }
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty() || c != '\n') {
            mFailure = "Xvfb did not report a display";
            stop();
            return;
        }
        mDisplay = ":" + number;
        setenv("DISPLAY", mDisplay.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return mPid != 0 && !mDisplay.empty(); }
    const std::string& failure() const { return mFailure; }

private:
    void stop() {
        if (mPid == 0) return;
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = 0;
        if (!mDisplay.empty()) unsetenv("DISPLAY");
    }

    pid_t mPid = 0;
    std::string mDisplay;
    std::string mFailure;
};

}  // namespace runner_test
