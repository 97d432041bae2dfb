#include "native/system/StackSegment.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <exception>
#include <string>

#include "native/Error.h"

// AddressSanitizer keeps a shadow of each stack: it must be told when the
// thread moves to another stack and back, or it takes the segment's frames
// for overflows of the thread's stack.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_STACK_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_STACK_ANNOTATIONS 1
#endif
#endif

#ifdef VELMORA_STACK_ANNOTATIONS
#include <sanitizer/common_interface_defs.h>
#endif

namespace native::system {

namespace {

// What the segment's entry needs: makecontext passes only ints, so the
// switch hands this over through the thread.
struct Switch {
    void (*entry)(void*);
    void* target;
    ucontext_t caller;
    ucontext_t segment;
    std::exception_ptr error;
    // The caller's stack, as the sanitizer gives it when the segment begins.
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
};

thread_local Switch* tStarting = nullptr;

void segmentEntry() {
    Switch& current = *tStarting;
#ifdef VELMORA_STACK_ANNOTATIONS
    __sanitizer_finish_switch_fiber(nullptr, &current.callerBottom, &current.callerSize);
#endif
    try {
        current.entry(current.target);
    } catch (...) {
        current.error = std::current_exception();
    }
#ifdef VELMORA_STACK_ANNOTATIONS
    // nullptr: this segment's frames end here for good.
    __sanitizer_start_switch_fiber(nullptr, current.callerBottom, current.callerSize);
#endif
    swapcontext(&current.segment, &current.caller);
}

// A segment's memory with an inaccessible guard page below it; unmapped
// when the call is over, on every path.
class Mapping {
public:
    Mapping() : mGuard(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        mSize = mGuard + StackSegment::SIZE;
        void* memory = mmap(nullptr, mSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) {
            throw Error("No memory for a stack segment of " + std::to_string(StackSegment::SIZE) +
                        " bytes");
        }
        mMemory = static_cast<char*>(memory);
        mprotect(mMemory, mGuard, PROT_NONE);
    }
    ~Mapping() { munmap(mMemory, mSize); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    char* bottom() const { return mMemory + mGuard; }

private:
    std::size_t mGuard;
    std::size_t mSize = 0;
    char* mMemory = nullptr;
};

}  // namespace

void StackSegment::runOn(void (*entry)(void*), void* target) {
    Mapping mapping;
    Switch current{entry, target, {}, {}, {}};
    if (getcontext(&current.segment) != 0) throw Error("Could not set up a stack segment");
    current.segment.uc_stack.ss_sp = mapping.bottom();
    current.segment.uc_stack.ss_size = SIZE;
    current.segment.uc_link = nullptr;
    makecontext(&current.segment, segmentEntry, 0);
    // Nested segments begin from inside one another: each keeps its own.
    Switch* const outer = tStarting;
    tStarting = &current;
#ifdef VELMORA_STACK_ANNOTATIONS
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, mapping.bottom(), SIZE);
#endif
    swapcontext(&current.caller, &current.segment);
#ifdef VELMORA_STACK_ANNOTATIONS
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    tStarting = outer;
    if (current.error) std::rethrow_exception(current.error);
}

}  // namespace native::system
