// Cancels a timer that setTimeout made and that has not run yet; any other id
// does nothing.
//
//   auto id = native::utils::setTimeout(callback, 100);
//   native::utils::clearTimeout(id);
#pragma once

#include <cstdint>

namespace velmora::native::utils {

void clearTimeout(std::uint32_t id);

}  // namespace velmora::native::utils
