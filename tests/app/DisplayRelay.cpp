/*
 * Stands between X clients and a target display: it listens under a display number of its own and
 * accepts clients at once, but connects them to the target only after release(), then copies bytes
 * both ways. One thread runs relay() and alone touches mLinks until the destructor has joined it.
 * Other threads reach it through flags guarded by mMutex and a byte in the mWake pipe, which gets
 * it out of poll().
 */
#include "app/DisplayRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace app_test {

namespace {

// The abstract socket address of display number `number`, as X clients look for it.
socklen_t displayAddress(const std::string& number, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + number;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    // The zero byte left at sun_path[0] makes the name abstract, so no file is created. Every byte
    // within the length belongs to such a name, so it must be exact: for "200" it is 2 + 1 + 19 =
    // 22.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
}

// A socket listening as the first free display number from 200 on, or -1.
int listenAsFreeDisplay(std::string& number) {
    for (int n = 200; n < 400; ++n) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_un address;
        const socklen_t length = displayAddress(std::to_string(n), address);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            listen(fd, 16) == 0) {
            number = std::to_string(n);
            return fd;
        }
        close(fd);
    }
    return -1;
}

}  // namespace

DisplayRelay::DisplayRelay(std::string target) : mTarget(std::move(target)) {
    std::string number;
    mListener = listenAsFreeDisplay(number);
    if (mListener < 0 || pipe2(mWake, O_CLOEXEC) != 0) return;
    mDisplay = ":" + number;
    mThread = std::thread([this] { relay(); });
}

DisplayRelay::~DisplayRelay() {
    if (mThread.joinable()) {
        {
            const std::lock_guard lock(mMutex);
            // Set before the byte is written, so that the thread finds the flag when it wakes.
            mStopping = true;
        }
        const char wake = 0;
        (void)!write(mWake[1], &wake, 1);
        mThread.join();
    }
    for (const Link& link : mLinks) {
        close(link.client);
        if (link.server >= 0) close(link.server);
    }
    for (const int fd : {mListener, mWake[0], mWake[1]}) {
        if (fd >= 0) close(fd);
    }
}

std::string DisplayRelay::unusedDisplay() {
    std::string number;
    const int fd = listenAsFreeDisplay(number);
    if (fd < 0) return {};
    close(fd);
    return ":" + number;
}

bool DisplayRelay::waitForConnection(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mMutex);
    // The count never goes down, so a client that connected before the call satisfies the wait at
    // once, even if it has left since.
    return mChanged.wait_for(lock, timeout, [&] { return mConnections > 0; });
}

void DisplayRelay::release() {
    {
        const std::lock_guard lock(mMutex);
        mReleased = true;
    }
    const char wake = 0;
    (void)!write(mWake[1], &wake, 1);
}

void DisplayRelay::connectHeld() {
    for (Link& link : mLinks) {
        if (link.server >= 0) continue;
        link.server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The target's abstract socket, else its file.
        sockaddr_un address;
        socklen_t length = displayAddress(mTarget.substr(1), address);
        bool connected =
            connect(link.server, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        if (!connected) {
            // Moving the name one byte left turns the abstract address into a file path; the
            // zeroed rest of the structure ends it, and the length now includes that zero.
            std::memmove(address.sun_path, address.sun_path + 1, sizeof address.sun_path - 1);
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                            std::strlen(address.sun_path) + 1);
            connected =
                connect(link.server, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        }
        // The link keeps its server socket, so the next round polls it, finds the client shut down
        // and erases the link.
        if (!connected) {
            // The program sees its display go away, as with a server that ended.
            shutdown(link.client, SHUT_RDWR);
        }
    }
}

bool DisplayRelay::pass(int from, int to) {
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t sent = 0; sent < got;) {
        // write() may take only part of the data, so the loop goes on from what was sent.
        const ssize_t wrote = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
        if (wrote <= 0) return false;
        sent += wrote;
    }
    return true;
}

void DisplayRelay::relay() {
    bool released = false;
    for (;;) {
        // Entries 0 and 1 are fixed; two per connected link follow, in the order of mLinks. A held
        // client is not polled: its bytes wait in its socket until release().
        std::vector<pollfd> fds = {{mWake[0], POLLIN, 0}, {mListener, POLLIN, 0}};
        for (const Link& link : mLinks) {
            if (link.server < 0) continue;
            fds.push_back({link.client, POLLIN, 0});
            fds.push_back({link.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) {
            char wake;
            (void)!read(mWake[0], &wake, 1);
            const std::lock_guard lock(mMutex);
            if (mStopping) return;
            // Stays true from here on, so clients accepted later are connected in the round that
            // accepts them.
            released = mReleased;
        }
        if (fds[1].revents & POLLIN) {
            const int client = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                mLinks.push_back({client, -1});
                const std::lock_guard lock(mMutex);
                ++mConnections;
                mChanged.notify_all();
            }
        }
        if (released) connectHeld();
        // Bytes each way; a link that either side closed goes.
        std::size_t at = 2;
        for (auto link = mLinks.begin(); link != mLinks.end();) {
            // A link accepted or connected in this round has no entries in fds and waits for the
            // next one. With one polled link before it, fds has 4 entries and at is already 4.
            if (link->server < 0 || at >= fds.size() || fds[at].fd != link->client) {
                ++link;
                continue;
            }
            const bool open = (!fds[at].revents || pass(link->client, link->server)) &&
                              (!fds[at + 1].revents || pass(link->server, link->client));
            at += 2;
            if (open) {
                ++link;
                continue;
            }
            close(link->client);
            close(link->server);
            link = mLinks.erase(link);
        }
    }
}

}  // namespace app_test
