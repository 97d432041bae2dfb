// The host's memory figure: `totalMemory` is the process's resident memory in
// bytes, read afresh from /proc on each call, as an unsigned 32-bit count
// (saturated at 2^32 - 1; 0 when it cannot be read). Tests fix a figure with
// setTotalMemory; ClassState::resetAll returns to the measured one.
//
//   const double megabytes = native::system::System::totalMemory() / 1048576.0;
#pragma once

#include <cstdint>
#include <optional>

namespace velmora::native::system {

class System {
public:
    System() = delete;

    static std::uint32_t totalMemory();
    // A fixed figure in place of the measured one; nullopt measures again.
    static void setTotalMemory(std::optional<std::uint32_t> bytes);
};

}  // namespace velmora::native::system
