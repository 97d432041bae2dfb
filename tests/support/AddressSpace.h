// Limits on the process's address space, for tests of what runs where no
// more memory can be mapped: the soft limit only, which the process may
// raise back to the hard one. Both answer false when the limit could not be
// set.
//
//   if (!testsupport::limitAddressSpace(std::size_t{4} << 20)) return 1;
//   ...  // what must cope with no memory
//   testsupport::unlimitAddressSpace();
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace testsupport {

// Leaves the process spare bytes of address space beyond what it maps now.
inline bool limitAddressSpace(std::size_t spare) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto size = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + spare;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = size;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Gives the process its address space back, up to the hard limit.
inline bool unlimitAddressSpace() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace testsupport
