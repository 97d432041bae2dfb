// Counts the program's calls of the global operator new (AllocationCount.cpp
// replaces it), so that a test can show that a path allocates nothing.
//
//   const auto before = app_test::allocationCount();
//   runFrames();
//   EXPECT_EQ(app_test::allocationCount() - before, 0u);
#pragma once

#include <cstdint>

namespace app_test {

std::uint64_t allocationCount();

}  // namespace app_test
