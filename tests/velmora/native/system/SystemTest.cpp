/*
 * Holds the memory figure to the process's resident size, then replaces it with a fixed one and
 * checks that ClassState::resetAll brings the measured figure back.
 */
#include "velmora/native/system/System.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "velmora/native/ClassState.h"

namespace {

using velmora::native::system::System;

TEST(SystemTest, TotalMemoryIsTheResidentMemoryInBytes) {
    const std::uint32_t page = static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
    const std::uint32_t before = System::totalMemory();
    EXPECT_GT(before, 0u);
    EXPECT_EQ(before % page, 0u);

    // Touching 64 MiB makes it resident.
    constexpr std::size_t BLOCK = 64u << 20;
    auto block = std::make_unique<char[]>(BLOCK);
    std::memset(block.get(), 1, BLOCK);
    const std::uint32_t after = System::totalMemory();
    // The 4 MiB short of the block leaves room for other pages that stop being resident between
    // the two readings.
    EXPECT_GE(after, before + (60u << 20));
    EXPECT_EQ(block[BLOCK - 1], 1);
}

TEST(SystemTest, AFixedFigureStandsInUntilReset) {
    System::setTotalMemory(10485760);
    EXPECT_EQ(System::totalMemory(), 10485760u);
    // Zero is a fixed figure like another, not a request to measure again.
    System::setTotalMemory(0);
    EXPECT_EQ(System::totalMemory(), 0u);
    velmora::native::ClassState::resetAll();
    EXPECT_GT(System::totalMemory(), 0u);
}

}  // namespace
