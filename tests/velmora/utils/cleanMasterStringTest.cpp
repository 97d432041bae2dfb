/*
 * Checks that cleanMasterString returns text unchanged and turns a missing string into "null".
 */
#include "velmora/utils/cleanMasterString.h"

#include <gtest/gtest.h>

namespace {

TEST(CleanMasterStringTest, CopiesTheTextAndWritesNullAsNull) {
    using velmora::utils::cleanMasterString;
    EXPECT_EQ(cleanMasterString(std::nullopt), "null");
    EXPECT_EQ(cleanMasterString(""), "");
    EXPECT_EQ(cleanMasterString("_x"), "_x");
    // The explicit length 3 keeps the bytes from the embedded zero on, where a conversion without
    // it would stop.
    const std::string bytes("a\0\xff", 3);
    EXPECT_EQ(cleanMasterString(bytes), bytes);
}

}  // namespace
