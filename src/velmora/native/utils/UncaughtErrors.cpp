#include "velmora/native/utils/UncaughtErrors.h"

#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/Log.h"
#include "velmora/native/utils/describeError.h"

namespace velmora::native::utils {

namespace {

struct State {
    std::uint64_t count = 0;
    std::optional<std::string> fatal;
};

State& state() {
    static Lasting<State> s;
    return *s;
}

const bool REGISTERED = ClassState::addResetHook([] { state() = State(); });

}  // namespace

void UncaughtErrors::handle(std::exception_ptr error) noexcept {
    ++state().count;
    try {
        Log::write("Uncaught " + describeError(error));
    } catch (...) {
        // The log itself failed (out of memory, a sink that throws): the error
        // stays counted, and the program goes on all the same.
    }
}

std::uint64_t UncaughtErrors::count() {
    return state().count;
}

void UncaughtErrors::reportFatal(const std::string& message) {
    if (!state().fatal) state().fatal = message;
}

const std::optional<std::string>& UncaughtErrors::fatalError() {
    return state().fatal;
}

}  // namespace velmora::native::utils
