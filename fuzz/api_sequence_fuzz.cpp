// A hostile user of the public API: the input is a sequence of calls
// (api_sequence/Calls.h) on a small world of display objects, text fields,
// textures, jugglers, tweens and delayed calls in slots of shared_ptrs, on an
// instance of the target's own and another one that an input may make
// (api_sequence/World.h), and every piece of user code the framework runs
// does what the input says (api_sequence/UserCode.h, api_sequence/Host.h).
// After each call and each clean frame the target checks what the framework
// kept and drew (api_sequence/Checks.h). Each input starts from an empty
// stage and ends with one, checked.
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace api_sequence;
    fuzz::silenceLog();
    FuzzedDataProvider input(data, size);
    beginInput();
    for (int calls = 0; calls < MAX_CALLS && input.remaining_bytes() > 0; ++calls) {
        try {
            call(input);
            if (tracing()) std::fprintf(stderr, "\n");
        } catch (const native::Error& e) {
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
    return 0;
}
