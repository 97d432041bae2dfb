#include "velmora/native/system/StackSegment.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cxxabi.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#if defined(__x86_64__) || defined(__aarch64__)
#define VELMORA_STACK_SEGMENTS 1
#endif

#ifdef VELMORA_STACK_SEGMENTS
// velmora_call_on_stack(argument, function, top): calls function(argument)
// with the stack pointer at top (rounded down to 16 bytes) and returns on the
// caller's stack. An ordinary function of the platform's calling convention:
// the compiler takes every caller-saved register (vector registers and flags
// included) as clobbered, the function called keeps the callee-saved ones,
// and nothing else of the thread (signal mask, floating-point environment)
// is saved or restored. Its frame is described by the frame pointer, which
// holds the caller's stack pointer, so an unwinder crosses it to the
// caller's stack: the forced unwind that ends the thread does. Ordinary
// exceptions are carried across by hand instead (onSegment). A local symbol
// of this file, so that no program that links Velmora meets the name.
extern "C" void velmora_call_on_stack(void* argument, void (*function)(void*), void* top);

#if defined(__x86_64__)
asm(R"(
    .text
    .p2align 4
    .type velmora_call_on_stack, @function
velmora_call_on_stack:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    andq $-16, %rdx
    movq %rdx, %rsp
    callq *%rsi
    movq %rbp, %rsp
    popq %rbp
    .cfi_def_cfa %rsp, 8
    retq
    .cfi_endproc
    .size velmora_call_on_stack, .-velmora_call_on_stack
)");
#elif defined(__aarch64__)
asm(R"(
    .text
    .p2align 4
    .type velmora_call_on_stack, %function
velmora_call_on_stack:
    .cfi_startproc
    stp x29, x30, [sp, #-16]!
    .cfi_def_cfa_offset 16
    .cfi_offset x29, -16
    .cfi_offset x30, -8
    mov x29, sp
    .cfi_def_cfa_register x29
    and x2, x2, #-16
    mov sp, x2
    blr x1
    mov sp, x29
    .cfi_def_cfa sp, 16
    ldp x29, x30, [sp], #16
    .cfi_def_cfa_offset 0
    .cfi_restore x29
    .cfi_restore x30
    ret
    .cfi_endproc
    .size velmora_call_on_stack, .-velmora_call_on_stack
)");
#endif
#endif

namespace velmora::native::system {

namespace {

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundedToPages(std::size_t size) {
    const std::size_t page = pageSize();
    return (size + page - 1) / page * page;
}

// A stack limit past any stack that a thread is given in practice: a larger
// one (up to 2^64 - 2 bytes) counts as no limit, so that rounding it to pages
// and adding the guard page cannot wrap around to a segment of no size.
constexpr rlim_t LARGEST_LIMIT = rlim_t{1} << 40;

// The calling thread's stack size, or nothing when it has no limit.
std::optional<std::size_t> threadLimit() {
    if (getpid() == gettid()) {
        rlimit limit{};
        if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
            limit.rlim_cur > LARGEST_LIMIT)
            return std::nullopt;
        return static_cast<std::size_t>(limit.rlim_cur);
    }
    std::size_t size = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::nullopt;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

// What a segment offers a call at least: the thread's stack, and never less
// than SMALLEST_SIZE (a limit set near zero while the program runs leaves the
// thread the stack it has already grown, but would give a segment of nothing).
std::size_t threadStackSize() {
    const std::optional<std::size_t> limit = threadLimit();
    if (!limit) return StackSegment::UNLIMITED_SIZE;
    return std::max(roundedToPages(*limit), StackSegment::SMALLEST_SIZE);
}

struct Segment {
    char* memory = nullptr;
    std::size_t mapped = 0;
    // Taken since its memory was last given back.
    bool touched = false;

    char* bottom() const { return memory + pageSize(); }
    std::size_t size() const { return mapped - pageSize(); }
};

// The segment that the thread's innermost call runs on; empty on none.
thread_local StackSegment::Bounds tSegment;

// Set when the thread's pool is destroyed at thread exit: a tree that a
// later thread-local releases then maps its segments itself.
thread_local bool tPoolGone = false;

// The thread's ended segments, kept for its next calls.
class Pool {
public:
    static constexpr std::size_t KEPT = StackSegment::KEPT;

    Pool() : mSize(threadStackSize()) {}
    ~Pool() {
        for (std::size_t i = 0; i < mFree; ++i)
            munmap(mSegments[i].memory, mSegments[i].mapped);
        tPoolGone = true;
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    std::size_t size() const { return mSize; }

    // A segment, or one with no memory when the system gives none.
    Segment take() {
        Segment segment = mFree > 0 ? mSegments[--mFree] : mapped();
        if (!segment.memory) return {};
        segment.touched = true;
        ++mTaken;
        return segment;
    }

    void giveBack(const Segment& segment) {
        // The segment given back last is taken first: a walk's outermost
        // segment comes back last and is the next walk's first. A full pool
        // lets go of the one that the next calls would take last.
        if (mFree == KEPT) {
            munmap(mSegments[0].memory, mSegments[0].mapped);
            std::move(mSegments.begin() + 1, mSegments.end(), mSegments.begin());
            --mFree;
        }
        mSegments[mFree++] = segment;
        // The thread's outermost call has ended: its segments give back
        // what it touched below their tops. Calls nested in it reuse the
        // pages meanwhile, so a deep walk that enters and leaves the same
        // segments many times faults them in once.
        if (--mTaken == 0) trim();
    }

private:
    Segment mapped() const {
        const std::size_t mapped = pageSize() + mSize;
        void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) return {};
        // The page below stops an overflow; without it there is no segment.
        if (mprotect(memory, pageSize(), PROT_NONE) != 0) {
            munmap(memory, mapped);
            return {};
        }
        return {static_cast<char*>(memory), mapped};
    }

    // What the thread holds on to: the segment its next call takes first
    // keeps all it touched, as the thread's own stack keeps the pages a
    // recursive walk touched; the others keep only their tops. A walk up to
    // twice as deep as the thread's stack holds then faults in nothing from
    // walk to walk, and a thread holds at most a stack's worth more.
    void trim() {
        const std::size_t top = roundedToPages(StackSegment::KEPT_RESIDENT);
        for (std::size_t i = 0; i + 1 < mFree; ++i) {
            Segment& segment = mSegments[i];
            if (!segment.touched || segment.size() <= top) continue;
            // Pages given back read as zeros when touched again; a failure
            // only leaves the memory held.
            madvise(segment.bottom(), segment.size() - top, MADV_DONTNEED);
            segment.touched = false;
        }
    }

    std::size_t mSize;
    std::array<Segment, KEPT> mSegments{};
    std::size_t mFree = 0;
    // Segments taken and not yet given back.
    std::size_t mTaken = 0;
};

// The calling thread's own stack, or empty bounds when it cannot be found.
StackSegment::Bounds ownStack() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return {};
    void* lowest = nullptr;
    std::size_t size = 0;
    const int found = pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    if (found != 0) return {};
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(lowest) + size;
    // The main thread's size is worked out from its stack limit, and wraps
    // round to a huge one when the limit is below what the stack holds.
    if (const std::optional<std::size_t> limit = threadLimit(); limit && size > *limit)
        size = *limit;
    return {end - size, end};
}

Pool& pool() {
    thread_local Pool p;
    return p;
}

#ifdef VELMORA_STACK_SEGMENTS
// AddressSanitizer keeps a shadow of each stack: it must be told when the
// thread moves to another stack and back, or it takes the segment's frames
// for overflows of the thread's stack.
constexpr bool ANNOTATED = StackSegment::ADDRESS_SANITIZED;

// What the call on the segment needs, on the caller's stack.
struct Switch {
    void (*entry)(void*);
    void* target;
    std::exception_ptr error;
    // The caller's stack, as the sanitizer gives it when the segment begins.
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
};

// The forced unwind carries no C++ object: its handler's reference binds to
// none, which the undefined-behaviour sanitizer would take for a null one.
__attribute__((no_sanitize("null"))) void onSegment(void* argument) {
    Switch& current = *static_cast<Switch*>(argument);
    if constexpr (ANNOTATED)
        __sanitizer_finish_switch_fiber(nullptr, &current.callerBottom, &current.callerSize);
    try {
        current.entry(current.target);
    } catch (abi::__forced_unwind&) {
        // pthread_exit or a cancellation: the thread ends, as from a plain
        // call. The unwinder crosses the switch to the caller's stack, where
        // runOn's cleanup finishes the switch that starts here.
        if constexpr (ANNOTATED) {
            // The frames that the unwind ended below here are gone. A
            // cancellation point may return, so the sanitizer was not told
            // of them and their redzones are still marked; it clears a
            // thread's own stack as the thread ends, but not the segment,
            // whose memory the thread unmaps for others.
            const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            __asan_unpoison_memory_region(reinterpret_cast<void*>(tSegment.lowest),
                                          here - tSegment.lowest);
            __sanitizer_start_switch_fiber(nullptr, current.callerBottom, current.callerSize);
        }
        throw;
    } catch (...) {
        current.error = std::current_exception();
    }
    // nullptr: this call's frames on the segment end here for good.
    if constexpr (ANNOTATED)
        __sanitizer_start_switch_fiber(nullptr, current.callerBottom, current.callerSize);
}

// A segment in use by runOn: when the call ends, by return or by the forced
// unwind that ends the thread, the thread is back on its stack and the
// segment goes back to the pool.
class InUse {
public:
    InUse(Pool& pool, const Segment& segment) : mPool(pool), mSegment(segment), mOuter(tSegment) {
        const auto bottom = reinterpret_cast<std::uintptr_t>(segment.bottom());
        tSegment = {bottom, bottom + segment.size()};
        if constexpr (ANNOTATED)
            __sanitizer_start_switch_fiber(&mFakeStack, segment.bottom(), segment.size());
    }
    ~InUse() {
        if constexpr (ANNOTATED) __sanitizer_finish_switch_fiber(mFakeStack, nullptr, nullptr);
        tSegment = mOuter;
        mPool.giveBack(mSegment);
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    Pool& mPool;
    Segment mSegment;
    StackSegment::Bounds mOuter;
    // The caller's fake stack (AddressSanitizer's, for locals that a
    // returned frame's address may still reach), kept while on the segment.
    void* mFakeStack = nullptr;
};
#endif

}  // namespace

std::size_t StackSegment::size() {
    return tPoolGone ? threadStackSize() : pool().size();
}

StackSegment::Bounds StackSegment::stackHolding(std::uintptr_t address) {
    if (tSegment.holds(address)) return tSegment;
    // Found once: the main thread's is the stack limit's extent below the
    // stack's top as the thread started (a limit set later is not seen).
    thread_local const Bounds own = ownStack();
    return own.holds(address) ? own : Bounds{};
}

bool StackSegment::runOn(void (*entry)(void*), void* target) {
#ifdef VELMORA_STACK_SEGMENTS
    std::optional<Pool> late;
    Pool& segments = tPoolGone ? late.emplace() : pool();
    const Segment segment = segments.take();
    if (!segment.memory) return false;
    Switch current{entry, target, {}};
    {
        const InUse inUse(segments, segment);
        velmora_call_on_stack(&current, onSegment, segment.bottom() + segment.size());
    }
    if (current.error) std::rethrow_exception(current.error);
    return true;
#else
    (void)entry;
    (void)target;
    return false;
#endif
}

}  // namespace velmora::native::system
