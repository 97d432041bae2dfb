#include "velmora/native/system/System.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <limits>

#include "velmora/native/ClassState.h"

namespace velmora::native::system {

namespace {

std::optional<std::uint32_t>& fixedFigure() {
    static std::optional<std::uint32_t> figure;
    return figure;
}

const bool REGISTERED = ClassState::addResetHook([] { fixedFigure().reset(); });

// The second field of /proc/self/statm (resident pages) in bytes. Reads into a
// buffer on the stack: the statistics display asks for it while it runs.
std::uint32_t residentBytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t count = ::read(fd, text, sizeof text);
    ::close(fd);
    if (count <= 0) return 0;
    // "size resident shared ...": skip the first number and its blank.
    const auto n = static_cast<std::size_t>(count);
    std::size_t i = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i >= n || text[i] != ' ') return 0;
    ++i;
    if (i >= n || text[i] < '0' || text[i] > '9') return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) return 0;
    constexpr std::uint64_t UINT32_LIMIT = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t pages = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        pages = pages * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (pages > UINT32_LIMIT) return static_cast<std::uint32_t>(UINT32_LIMIT);
    }
    const std::uint64_t bytes = pages * static_cast<std::uint64_t>(page);
    return static_cast<std::uint32_t>(bytes > UINT32_LIMIT ? UINT32_LIMIT : bytes);
}

}  // namespace

std::uint32_t System::totalMemory() {
    if (fixedFigure()) return *fixedFigure();
    return residentBytes();
}

void System::setTotalMemory(std::optional<std::uint32_t> bytes) {
    fixedFigure() = bytes;
}

}  // namespace velmora::native::system
