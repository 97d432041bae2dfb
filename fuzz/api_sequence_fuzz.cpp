// A hostile user of the public API: the input is a sequence of calls
// (api_sequence/Calls.h) on a small world of display objects, text fields,
// textures, jugglers, tweens and delayed calls in slots of shared_ptrs, on an
// instance of the target's own and another one that an input may make
// (api_sequence/World.h), and every piece of user code the framework runs
// does what the input says (api_sequence/UserCode.h, api_sequence/Host.h).
// After each call and each clean frame the target checks what the framework
// kept and drew (api_sequence/Checks.h). Each input starts from an empty
// stage and ends with one, checked. A quarter of the inputs run with the
// thread's stack nearly used up, so that walks go on in stack segments.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzSupport.h"
#include "api_sequence/Calls.h"
#include "api_sequence/Checks.h"
#include "api_sequence/DeepTree.h"
#include "api_sequence/World.h"
#include "velmora/core/Velmora.h"
#include "velmora/native/Error.h"
#include "velmora/native/system/NestingGuard.h"
#include "velmora/native/system/StackSegment.h"

namespace {

// The input's calls on the target's world, then the world emptied and checked.
void runInput(const std::uint8_t* data, std::size_t size) {
    using namespace api_sequence;
    FuzzedDataProvider input(data, size);
    beginInput();
    for (int calls = 0; calls < MAX_CALLS && input.remaining_bytes() > 0; ++calls) {
        try {
            call(input);
            if (tracing()) std::fprintf(stderr, "\n");
        } catch (const velmora::native::Error& e) {
            // The system refused the call.
            if (tracing()) std::fprintf(stderr, " refused: %s\n", e.toString().c_str());
        }
        replaceDisposedInstance();
        // Past its share of instances the input goes on without a current one.
        if (!instanceDisposed()) instance().makeCurrent();
        checkParents();
        checkThreadState();
    }
    clearWorld();
    checkThreadState();
    // The next input's first frame must not see what this one left; the
    // stage is empty now, so this frame draws nothing.
    render(sharedInstance());
    if (!presented()) fault("the empty stage's frame was not presented");
}

std::uintptr_t stackPointer() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Runs the input with only the nesting guard's margin and `spare` more of the
// thread's stack left, as a program does that calls the framework from deep
// in its own recursion: every walk past its first levels goes on in stack
// segments, with the framework's and the driver's calls made there.
[[gnu::noinline]] void runLowOnStack(const std::uint8_t* data, std::size_t size,
                                     std::size_t spare) {
    const std::uintptr_t here = stackPointer();
    const auto stack = velmora::native::system::StackSegment::stackHolding(here);
    const std::size_t keep = velmora::native::system::NestingGuard::MARGIN + spare;
    const std::size_t left = stack.holds(here) ? here - stack.lowest : 0;
    const std::size_t used = left > keep ? left - keep : 0;
    auto* const filler = static_cast<volatile char*>(__builtin_alloca(used + 1));
    filler[0] = 0;
    runInput(data, size);
    // Keeps the block live until the input has run.
    filler[used] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    // A quarter of the inputs, chosen by their length so that every input
    // keeps its meaning, run low on stack, with 64 KiB to 1 MiB spare as the
    // first byte says.
    if (size > 0 && size % 4 == 3) {
        runLowOnStack(data, size, std::size_t{64} << 10 << (data[0] % 5));
    } else {
        runInput(data, size);
    }
    return 0;
}
