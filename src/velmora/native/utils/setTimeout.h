// The host's one-shot timer: calls the function once, without arguments,
// after `delay` milliseconds, from the event loop (EventLoop::runDueTimers),
// never inside the caller's own call stack. Returns an id for clearTimeout.
//
//   native::utils::setTimeout(native::Function::bind(this, &Main::initialize), 1);
#pragma once

#include <cstdint>

#include "velmora/native/Function.h"

namespace velmora::native::utils {

std::uint32_t setTimeout(Function callback, double delay);

}  // namespace velmora::native::utils
