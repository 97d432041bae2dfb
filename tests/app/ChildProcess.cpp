/*
 * Starts a program with posix_spawn, sends its output to two temporary files and follows it by
 * process id. A nonzero mPid means the child has not been reaped: wait() clears it once waitpid()
 * delivers the status, and signal(), ending() and the destructor branch on it. A failed start
 * leaves mPid at 0 too, and mFailure tells the two cases apart.
 */
#include "app/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace app_test {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command) {
    // The process id and the serial keep the files of parallel test processes and of several
    // children apart.
    static int serial = 0;
    const std::string base =
        ::testing::TempDir() + "child_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    mOutputPath = base + ".out";
    mErrorPath = base + ".err";
    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, mOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, mErrorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // posix_spawn returns the error number instead of setting errno, and takes argv[0] as a path
    // without searching PATH.
    const int spawned = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        mPid = 0;
        mFailure = "not started: " + std::string(std::strerror(spawned));
    }
}

ChildProcess::~ChildProcess() {
    if (mPid != 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    std::remove(mOutputPath.c_str());
    std::remove(mErrorPath.c_str());
}

void ChildProcess::signal(int number) {
    // kill() with process id 0 would signal the test's own process group.
    if (mPid != 0) kill(mPid, number);
}

bool ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (mPid != 0) {
        int status = 0;
        // WNOHANG polls without blocking, and before the deadline is looked at, so a timeout of 0
        // still notices a child that has ended.
        const pid_t ended = waitpid(mPid, &status, WNOHANG);
        if (ended == mPid) {
            mStatus = status;
            // Once reaped, the id may go to another process, so it must not be signalled again.
            mPid = 0;
            break;
        }
        if (ended < 0 || std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return mPid == 0 && mFailure.empty();
}

std::string ChildProcess::ending() const {
    // Checked first, since a failed start has no wait status to decode.
    if (!mFailure.empty()) return mFailure;
    if (mPid != 0) return "still running";
    if (WIFEXITED(mStatus)) return "exited with " + std::to_string(WEXITSTATUS(mStatus));
    if (WIFSIGNALED(mStatus)) {
        const int number = WTERMSIG(mStatus);
        return "killed by signal " + std::to_string(number) + " (" + strsignal(number) + ")";
    }
    return "ended with wait status " + std::to_string(mStatus);
}

std::string ChildProcess::output() const {
    return readFile(mOutputPath);
}

std::string ChildProcess::errors() const {
    return readFile(mErrorPath);
}

std::string sanitizerReports(const std::string& errors) {
    std::istringstream lines(errors);
    std::string reports;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Sanitizer") != std::string::npos ||
            line.find("runtime error:") != std::string::npos) {
            reports += line + '\n';
        }
    }
    return reports;
}

}  // namespace app_test
