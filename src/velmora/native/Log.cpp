#include "velmora/native/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "velmora/native/Lasting.h"

namespace velmora::native {

namespace {
// Lasting: a destructor run at exit may still log. Shared, so that a write
// holds the sink it calls: the sink may replace itself (a capture that ends).
// Guarded: any thread may write.
struct Sink {
    std::mutex mutex;
    std::shared_ptr<const Log::Sink> sink;
};

Sink& sinkState() {
    static Lasting<Sink> s;
    return *s;
}

std::shared_ptr<const Log::Sink> sink() {
    const std::lock_guard lock(sinkState().mutex);
    return sinkState().sink;
}

void replaceSink(std::shared_ptr<const Log::Sink> next) {
    std::shared_ptr<const Log::Sink> old;
    const std::lock_guard lock(sinkState().mutex);
    // The old one goes unlocked: what it holds may log.
    old = std::exchange(sinkState().sink, std::move(next));
}
}  // namespace

void Log::write(const std::string& entry) {
    if (const std::shared_ptr<const Log::Sink> current = sink()) {
        (*current)(entry);
        return;
    }
    // A diagnostic: standard output is left to what the program writes itself.
    // Locked, so that entries of other threads do not cut into the line.
    flockfile(stderr);
    std::fwrite(entry.data(), 1, entry.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    funlockfile(stderr);
}

void Log::setSink(Sink s) {
    replaceSink(s ? std::make_shared<const Log::Sink>(std::move(s)) : nullptr);
}

LogCapture::LogCapture() {
    if (const auto previous = sink()) mPrevious = *previous;
    Log::setSink([this](const std::string& entry) { mEntries.push_back(entry); });
}

LogCapture::~LogCapture() {
    Log::setSink(std::move(mPrevious));
}

}  // namespace velmora::native
