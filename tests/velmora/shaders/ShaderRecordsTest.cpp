/*
 * Checks that the assembler's record types keep the values given to their constructors and print
 * them in a fixed bracketed form. Each case pairs an actual text with the expected one, and the
 * accessors are then read from the same objects.
 */
#include <gtest/gtest.h>

#include <string>

#include "velmora/shaders/OpCode.h"
#include "velmora/shaders/Register.h"
#include "velmora/shaders/Sampler.h"

namespace {

using velmora::shaders::OpCode;
using velmora::shaders::Register;
using velmora::shaders::Sampler;

TEST(ShaderRecordsTest, TextFormsAndFields) {
    const OpCode tex("tex", 3, 0x28, 0x28);
    const Register vc("vc", "vertex constant", 1, 127, 0x42);
    const Sampler linear("linear", 28, 1);
    struct Case {
        std::string text;
        std::string expected;
    };
    // Hexadecimal arguments come back in decimal: 0x28 prints as 40 and 0x781 as 1921. The range
    // 0xFFFFFFFF must print as 4294967295, not as -1. The sampler's flag is printed in quotes.
    const Case cases[] = {
        {tex.toString(), "[OpCode name=\"tex\", numRegister=3, emitCode=40, flags=40]"},
        {vc.toString(),
         "[Register name=\"vc\", longName=\"vertex constant\", emitCode=1, range=127, flags=66]"},
        {linear.toString(), "[Sampler name=\"linear\", flag=\"28\", mask=1]"},
        {OpCode("els", 0, 0x20, 0x781).toString(),
         "[OpCode name=\"els\", numRegister=0, emitCode=32, flags=1921]"},
        {Register("fd", "fragment depth output", 6, 0xFFFFFFFF, 0x21).toString(),
         "[Register name=\"fd\", longName=\"fragment depth output\", emitCode=6, "
         "range=4294967295, flags=33]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);

    EXPECT_EQ(tex.name(), "tex");
    EXPECT_EQ(tex.numRegister(), 3u);
    EXPECT_EQ(vc.longName(), "vertex constant");
    EXPECT_EQ(vc.range(), 127u);
    EXPECT_EQ(linear.flag(), 28u);
    EXPECT_EQ(linear.mask(), 1u);
}

}  // namespace
