#include "velmora/native/Log.h"

#include <cstdio>
#include <memory>

#include "velmora/native/Lasting.h"

namespace velmora::native {

namespace {
// Lasting: a destructor run at exit may still log. Shared, so that a write
// holds the sink it calls: the sink may replace itself (a capture that ends).
std::shared_ptr<const Log::Sink>& sink() {
    static Lasting<std::shared_ptr<const Log::Sink>> s;
    return *s;
}
}  // namespace

void Log::write(const std::string& entry) {
    if (const std::shared_ptr<const Sink> current = sink()) {
        (*current)(entry);
        return;
    }
    // A diagnostic: standard output is left to what the program writes itself.
    std::fwrite(entry.data(), 1, entry.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void Log::setSink(Sink s) {
    sink() = s ? std::make_shared<const Sink>(std::move(s)) : nullptr;
}

LogCapture::LogCapture() : mPrevious(sink() ? *sink() : Log::Sink()) {
    Log::setSink([this](const std::string& entry) { mEntries.push_back(entry); });
}

LogCapture::~LogCapture() {
    Log::setSink(std::move(mPrevious));
}

}  // namespace velmora::native
