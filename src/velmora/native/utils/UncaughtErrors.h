// The host's handler for errors that nothing caught: an error that escapes
// an event listener or a timer is logged with its type and message and the
// program goes on, as the host runtime does. It also keeps the application's
// fatal error, the one failure after which the application cannot go on (its
// GPU context is gone, say): the code that meets it reports it here, and the
// runner ends with it (headless: after writing its picture; in a window: once
// the window closes).
//
//   native::utils::UncaughtErrors::guard([&] { stage->dispatchEvent(event); });
//   native::utils::UncaughtErrors::reportFatal("Context3D not available!");
//   if (auto message = native::utils::UncaughtErrors::fatalError()) ...
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace velmora::native::utils {

class UncaughtErrors {
public:
    UncaughtErrors() = delete;

    // Logs the error as one entry, "Uncaught " and describeError's text
    // ("TypeError: ..."), and counts it. Never throws.
    static void handle(std::exception_ptr error) noexcept;
    // Runs `action`; an exception leaving it goes to handle(). Returns
    // whether the action ran to its end.
    template <class Action>
    static bool guard(Action&& action) noexcept {
        try {
            action();
            return true;
        } catch (...) {
            handle(std::current_exception());
            return false;
        }
    }
    // How many errors handle() has logged.
    static std::uint64_t count();

    // Marks the application as failed. The first message is kept; later ones
    // are logged by whoever reports them but do not replace it.
    static void reportFatal(const std::string& message);
    static const std::optional<std::string>& fatalError();
};

}  // namespace velmora::native::utils
