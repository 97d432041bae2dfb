#include "native/Log.h"

#include <cstdio>

#include "native/Lasting.h"

namespace native {

namespace {
// Lasting: a destructor run at exit may still log.
Log::Sink& sink() {
    static Lasting<Log::Sink> s;
    return *s;
}
}  // namespace

void Log::write(const std::string& entry) {
    if (sink()) {
        sink()(entry);
        return;
    }
    // A diagnostic: standard output is left to what the program writes itself.
    std::fwrite(entry.data(), 1, entry.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void Log::setSink(Sink s) {
    sink() = std::move(s);
}

LogCapture::LogCapture() : mPrevious(sink()) {
    Log::setSink([this](const std::string& entry) { mEntries.push_back(entry); });
}

LogCapture::~LogCapture() {
    Log::setSink(std::move(mPrevious));
}

}  // namespace native
