// The host's log output. `trace` writes one entry per call, its values
// joined by a blank; entries go to standard error, with the program's other
// diagnostics, unless a sink (a LogCapture in tests) takes them.
//
//   native::trace("[Velmora] Display Driver:", info);
//   native::LogCapture log;  ...  EXPECT_EQ(log.entries()[0], "...");
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "velmora/native/Value.h"

namespace velmora::native {

class Log {
public:
    Log() = delete;
    using Sink = std::function<void(const std::string& entry)>;

    static void write(const std::string& entry);
    // Replaces the destination; an empty sink restores standard error.
    static void setSink(Sink sink);
};

template <class... A>
void trace(const A&... values) {
    std::string entry;
    bool first = true;
    ((entry += (first ? "" : " "), entry += Value(values).toString(), first = false), ...);
    Log::write(entry);
}

// Collects whole log entries while it lives, then restores the previous sink.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& entries() const { return mEntries; }
    void clear() { mEntries.clear(); }

private:
    std::vector<std::string> mEntries;
    Log::Sink mPrevious;
};

}  // namespace velmora::native
