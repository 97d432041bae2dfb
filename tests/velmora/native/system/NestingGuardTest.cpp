#include "velmora/native/system/NestingGuard.h"

#include <alloca.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using velmora::native::system::NestingGuard;
using velmora::native::system::StackSegment;

// Touches bytes of stack below the caller, a page at a time from the top, as
// code with large locals does.
[[gnu::noinline]] void useStack(std::size_t bytes) {
    auto* block = static_cast<volatile char*>(alloca(bytes));
    for (std::size_t at = bytes; at >= 4096; at -= 4096)
        block[at - 1] = 1;
    block[0] = 1;
}

// What a level of nestUsing may use below its start, its own kilobyte frame
// and calls included: the guard's margin less room for those frames.
constexpr std::size_t LEVEL_USE = NestingGuard::MARGIN - (std::size_t{16} << 10);

int nestUsing(int depth);

// Nests depth levels through the guard, each holding a kilobyte on its frame
// until the levels below it have ended and first using LEVEL_USE bytes of
// stack below itself. Answers the levels whose frame was intact when they
// ended, or -1 when no segment could be had.
int nested(int depth) {
    int intact = -1;
    if (!NestingGuard::nest([&] { intact = nestUsing(depth); })) return -1;
    return intact;
}

int nestUsing(int depth) {
    std::array<volatile char, 1024> frame{};
    frame[0] = static_cast<char>(depth);
    frame[frame.size() - 1] = static_cast<char>(depth);
    useStack(LEVEL_USE);
    const int intact = depth > 1 ? nested(depth - 1) : 0;
    if (intact < 0) return intact;
    const bool mine =
        frame[0] == static_cast<char>(depth) && frame[frame.size() - 1] == static_cast<char>(depth);
    return intact + (mine ? 1 : 0);
}

// Runs work on a new thread with a stack of stackSize bytes and waits for it.
void onThreadWithStack(std::size_t stackSize, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            (*static_cast<const std::function<void()>*>(argument))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&work));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

int tHandlerDepth = 0;
int tHandlerResult = 0;

// Runs work in a signal handler on an alternate stack of stackSize bytes.
void inHandlerOnAlternateStack(std::size_t stackSize, int depth, int& result) {
    const auto memory = std::make_unique<char[]>(stackSize);
    stack_t alternate{};
    alternate.ss_sp = memory.get();
    alternate.ss_size = stackSize;
    stack_t before{};
    ASSERT_EQ(sigaltstack(&alternate, &before), 0);
    struct sigaction action {};
    action.sa_handler = [](int) { tHandlerResult = nested(tHandlerDepth); };
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
    tHandlerDepth = depth;
    tHandlerResult = 0;
    raise(SIGUSR2);
    result = tHandlerResult;
    sigaction(SIGUSR2, &previous, nullptr);
    sigaltstack(&before, nullptr);
}

TEST(NestingGuardTest, EveryLevelHasTheMarginOnAStackOfAnySize) {
    // Each level uses nearly the margin below it, so a level begun with less
    // left overflows. The levels fill several stacks (the thread's or the
    // alternate one, then segments), whatever their sizes.
    const auto smallest = static_cast<std::size_t>(sysconf(_SC_THREAD_STACK_MIN));
    struct Case {
        const char* name;
        std::size_t stack;
        bool alternate;  // a signal handler's alternate stack, else a thread's
    };
    const Case cases[] = {
        {"the smallest thread stack", smallest, false},
        {"a 64 KiB thread stack", std::size_t{64} << 10, false},
        {"a 256 KiB thread stack", std::size_t{256} << 10, false},
        {"an 8 MiB thread stack", std::size_t{8} << 20, false},
        {"a signal handler on a 64 KiB alternate stack", std::size_t{64} << 10, true},
    };
    std::string untested;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stack < smallest) {
            untested += std::string(" \"") + c.name + "\"";
            continue;
        }
        // Frames of a kilobyte and more: three times the largest stack involved.
        const int depth =
            static_cast<int>(3 * std::max(c.stack, StackSegment::SMALLEST_SIZE) / 1024);
        int result = 0;
        if (c.alternate) {
            inHandlerOnAlternateStack(c.stack, depth, result);
        } else {
            onThreadWithStack(c.stack, [&] { result = nested(depth); });
        }
        EXPECT_EQ(result, depth);
    }
    if (!untested.empty())
        GTEST_SKIP() << "the system's smallest thread stack is larger than" << untested;
}

}  // namespace
