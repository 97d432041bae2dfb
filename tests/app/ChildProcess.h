// A program that a test starts and watches end: it inherits the test's
// environment (DISPLAY, the sanitizers' options), and its standard output
// and error go to files of their own, read once it has ended. A child still
// running when the object goes is killed.
//
//   app_test::ChildProcess child({VELMORA_APP_PROGRAM, "--help"});
//   ASSERT_TRUE(child.wait(std::chrono::seconds(60)));
//   EXPECT_EQ(child.ending(), "exited with 0") << child.errors();
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace app_test {

class ChildProcess {
public:
    // command[0] is the program's path; a failure to start shows in ending().
    explicit ChildProcess(const std::vector<std::string>& command);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const { return mPid != 0; }
    // The process's id while it runs, else 0.
    pid_t pid() const { return mPid; }
    void signal(int number);
    // Waits up to `timeout` for the end; true once the program has ended.
    bool wait(std::chrono::milliseconds timeout);
    // "exited with N", "killed by signal N (name)", "still running" or
    // "not started: ...".
    std::string ending() const;
    std::string output() const;
    std::string errors() const;

private:
    pid_t mPid = 0;
    int mStatus = -1;
    std::string mFailure;
    std::string mOutputPath;
    std::string mErrorPath;
};

// The sanitizers' reports in a program's standard error (their first lines),
// or "" when there are none.
std::string sanitizerReports(const std::string& errors);

}  // namespace app_test
