/*
 * Checks a shader assembler that turns text such as "mov op, va0" into bytecode, covering the
 * emitted bytes, error messages, warnings and log output. Most tests walk a table of cases through
 * one reused assembler, so state left behind by one case would show up in a later one. A
 * successful result is a 7-byte header followed by 24 bytes per instruction, and the byte offsets
 * used in the tests follow from that. On a reported error the returned buffer is empty and error()
 * holds the message. Log captures are set up before assemble() runs, since many tests compare the
 * entries exactly.
 */
#include "velmora/shaders/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velmora/native/Log.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/shaders/ShaderTestSupport.h"

namespace {

using shader_test::bytesOf;
using shader_test::header;
using shader_test::hex;
using velmora::shaders::ShaderAssembler;

// The program type travels through the tables as a bool. modeName() turns it into the mode string,
// and header() takes the same flag to build the expected type byte.
constexpr bool VERT = false;
constexpr bool FRAG = true;

// Gives the two spellings that assemble() accepts. The match is exact, so "Vertex" would be
// rejected; tests of bad modes pass their strings directly.
const char* modeName(bool fragment) {
    return fragment ? "fragment" : "vertex";
}

// The error suffix: a line feed, "  at line ", the number, a blank, the line.
std::string atLine(int number, const std::string& line) {
    // Line numbers start at 0, so atLine(1, ...) stands for the second line of a source. The text
    // must be the complete source line, indentation and comment included.
    return "\n  at line " + std::to_string(number) + " " + line;
}

// Assembles and expects success; the bytes as hexadecimal.
std::string assembleOk(ShaderAssembler& assembler, bool fragment, const std::string& source,
                       std::uint32_t version = 1, bool ignorelimits = false) {
    // The capture has to exist before assemble() runs. An empty entry list is part of success
    // here: a source that merely causes a "bad line" warning fails this helper although error()
    // stays empty.
    velmora::native::LogCapture log;
    auto bytes = assembler.assemble(modeName(fragment), source, version, ignorelimits);
    EXPECT_EQ(assembler.error(), "") << source;
    EXPECT_EQ(log.entries(), std::vector<std::string>{}) << source;
    // The string has two digits per byte and no separators, which the test of the 2048-instruction
    // maximum uses to check the size.
    return hex(*bytes);
}

// Assembles and expects a failure: empty result, the error text logged once.
std::string assembleError(ShaderAssembler& assembler, bool fragment, const std::string& source,
                          std::uint32_t version = 1, bool ignorelimits = false) {
    velmora::native::LogCapture log;
    auto bytes = assembler.assemble(modeName(fragment), source, version, ignorelimits);
    // Tokens finished before the failing line are dropped too. Several callers put valid lines in
    // front of the bad one, and still not even the header may remain.
    EXPECT_EQ(bytes->length(), 0u) << source;
    // The error must be the one and only entry. A source for this helper must therefore not have
    // an unknown mnemonic of three or more characters ahead of the failing line, since that would
    // add a warning.
    EXPECT_EQ(log.entries(), std::vector<std::string>{assembler.error()}) << source;
    return assembler.error();
}

// A token holds the opcode (4 bytes), the destination (4), the first source (8) and the second
// source or sampler (8). In "add ft2.xy, ft3.zw, fc5.x" the destination is index 02 00, mask 03,
// type 02; the first source is index 03 00, offset 00, swizzle fe, then type 02; the second has
// index 05 00, swizzle 00 and type 01.
TEST(ShaderAssemblerTest, WorkedTokensAreByteExact) {
    struct Case {
        bool fragment;
        std::uint32_t version;
        const char* line;
        const char* token;
    };
    // Instructions without a destination leave its four bytes zero and put their first operand
    // into the first source field: "kil ft0.x" has type 02 there, and "ife ft0.x, fc1.y" adds fc1
    // as second source with index 01, swizzle 55 and type 01. The type codes are shared between
    // program types, as vt and ft both write 02, so the expected header has to match the program
    // type as well.
    const Case cases[] = {
        {VERT, 1, "mov op, va0",
         "00 00 00 00, 00 00 0f 03, 00 00 00 e4, 00 00 00 00, 00 00 00 00, 00 00 00 00"},
        {VERT, 1, "m44 op, va0, vc1",
         "18 00 00 00, 00 00 0f 03, 00 00 00 e4, 00 00 00 00, 01 00 00 e4, 01 00 00 00"},
        {VERT, 1, "mov vt0, vc[va0.x+4]",
         "00 00 00 00, 00 00 0f 02, 00 00 04 e4, 01 00 00 80, 00 00 00 00, 00 00 00 00"},
        {FRAG, 1, "add ft2.xy, ft3.zw, fc5.x",
         "01 00 00 00, 02 00 03 02, 03 00 00 fe, 02 00 00 00, 05 00 00 00, 01 00 00 00"},
        {FRAG, 1, "tex ft1, v1, fs0 <2d, linear, repeat>",
         "28 00 00 00, 01 00 0f 02, 01 00 00 e4, 04 00 00 00, 00 00 00 00, 05 00 10 10"},
        {FRAG, 1, "kil ft0.x",
         "27 00 00 00, 00 00 00 00, 00 00 00 00, 02 00 00 00, 00 00 00 00, 00 00 00 00"},
        {VERT, 2, "els",
         "20 00 00 00, 00 00 00 00, 00 00 00 00, 00 00 00 00, 00 00 00 00, 00 00 00 00"},
        {FRAG, 2, "eif",
         "21 00 00 00, 00 00 00 00, 00 00 00 00, 00 00 00 00, 00 00 00 00, 00 00 00 00"},
        {FRAG, 2, "ife ft0.x, fc1.y",
         "1c 00 00 00, 00 00 00 00, 00 00 00 00, 02 00 00 00, 01 00 00 55, 01 00 00 00"},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        // The table uses versions 1 and 2 only; a case with another version would need its own
        // four little-endian bytes here.
        std::string version = c.version == 1 ? "01 00 00 00" : "02 00 00 00";
        EXPECT_EQ(assembleOk(assembler, c.fragment, c.line, c.version),
                  header(c.fragment, version) + bytesOf(c.token))
            << c.line;
    }
}

// The version is written as given, low byte first and without a range check: 0x01020304 becomes 04
// 03 02 01, and both 0 and 0xFFFFFFFF go through. Empty, blank and comment-only lines yield no
// token, so the result ends with a1 and the type byte, 1 for fragment and 0 for vertex.
TEST(ShaderAssemblerTest, HeaderCarriesVersionAndProgramTypeAndNothingElseWithoutInstructions) {
    struct Case {
        bool fragment;
        std::uint32_t version;
        const char* source;
        const char* bytes;
    };
    const Case cases[] = {
        {FRAG, 1, "", "a0 01 00 00 00 a1 01"},
        {VERT, 1, "", "a0 01 00 00 00 a1 00"},
        {VERT, 2, "// only a comment\n   \n\t// another", "a0 02 00 00 00 a1 00"},
        {FRAG, 0, "\n\n", "a0 00 00 00 00 a1 01"},
        {VERT, 0x01020304, "   ", "a0 04 03 02 01 a1 00"},
        {FRAG, 0xFFFFFFFF, "//", "a0 ff ff ff ff a1 01"},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        EXPECT_EQ(assembleOk(assembler, c.fragment, c.source, c.version), bytesOf(c.bytes))
            << c.source;
    }
}

// In the mask each letter sets a bit (x=1, y=2, z=4, w=8), so order and repeats do not matter:
// "yx" gives 3, "xx" gives 1, and no mask means 0x0F. In the swizzle each position takes two bits,
// lowest first, with x=0 up to w=3, and the last letter fills the missing positions: "xy" is read
// as x, y, y, y, which is 0 + 4 + 16 + 64 = 0x54.
TEST(ShaderAssemblerTest, WriteMasksAndSwizzles) {
    // Bytes 13 (destination mask) and 18 (source swizzle) of "mov vt0<mask>, va0<swizzle>".
    struct Case {
        const char* line;
        int mask;
        int swizzle;
    };
    const Case cases[] = {
        {"mov vt0, va0", 0x0F, 0xE4},
        {"mov vt0.yx, va0.x", 0x03, 0x00},
        {"mov vt0.xx, va0.y", 0x01, 0x55},
        {"mov vt0.xz, va0.z", 0x05, 0xAA},
        {"mov vt0.w, va0.w", 0x08, 0xFF},
        {"mov vt0.xyzw, va0.xy", 0x0F, 0x54},
        {"mov vt0.wzyx, va0.xyz", 0x0F, 0xA4},
        {"mov vt0.x, va0.yzx", 0x01, 0x09},
        {"mov vt0.y, va0.wzyx", 0x02, 0x1B},
        {"mov vt0.z, va0.xyzw", 0x04, 0xE4},
        {"mov vt0.zy, va0.zw", 0x06, 0xFE},
        // Upper-case letters pass the operand pattern but not the mask pattern.
        {"mov vt0.XY, va0.XYZW", 0x0F, 0xE4},
        // Letters after the fourth are not part of the swizzle.
        {"mov vt0.xyzwx, va0.wwwwx", 0x0F, 0xFF},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        velmora::native::LogCapture log;
        auto bytes = assembler.assemble("vertex", c.line);
        ASSERT_EQ(assembler.error(), "") << c.line;
        // This stops the test instead of carrying on, because the reads at 13 and 18 need the full
        // buffer: 7 bytes of header plus 24 for one token.
        ASSERT_EQ(bytes->length(), 31u);
        EXPECT_EQ(bytes->at(13), c.mask) << c.line;
        EXPECT_EQ(bytes->at(18), c.swizzle) << c.line;
    }
}

// The sampler field of "tex ft0, v0, fs0 <options>": bias byte 25, word 27-30.
struct SamplerField {
    // Wider than a byte so that -1 can mark a failed assembly without matching an expected value.
    int bias;
    // The low byte is the register type 5. Above it lie, in rising hexadecimal digits, the format,
    // dimension, special flags, wrap, mip and filter fields.
    std::uint32_t word;
};

// Assembles a single tex instruction and cuts its sampler field out of the token. The options are
// appended as they are, brackets included, so a caller can also place words outside the brackets.
SamplerField samplerOf(ShaderAssembler& assembler, const std::string& options) {
    velmora::native::LogCapture log;
    auto bytes = assembler.assemble("fragment", "tex ft0, v0, fs0 " + options);
    EXPECT_EQ(assembler.error(), "") << options;
    EXPECT_EQ(bytes->length(), 31u) << options;
    // The fatal ASSERT macros cannot be used in a function that returns a value, so a short buffer
    // is handled by hand before it is read. {-1, 0} fails the caller's comparison too: no expected
    // bias is negative, and the expected words all carry the 5.
    if (bytes->length() != 31u) return {-1, 0};
    std::uint32_t word = 0;
    // The word is stored low byte first, so the loop starts at its highest byte: 05 00 00 10 in
    // bytes 27 to 30 becomes 0x10000005.
    for (int i = 3; i >= 0; --i)
        word = word << 8 | bytes->at(27 + i);
    return {bytes->at(25), word};
}

// Since each field has its own digit, the combined case can be added up: 0x200 (dxt5), 0x2000
// (3d), 0x20000 (single), 0x300000 (repeat_u_clamp_v), 0x2000000 (miplinear), 0x50000000
// (anisotropic16x) and 5 make 0x52322205. Words with code 0, such as nearest or nomip, look like
// no option at all when alone; their effect shows when they reset a field, as in "linear,
// nearest".
TEST(ShaderAssemblerTest, SamplerOptionWordsSetTheirFields) {
    struct Case {
        const char* options;
        std::uint32_t word;
    };
    const Case cases[] = {
        {"", 0x00000005},
        {"<rgba>", 0x00000005},
        {"<dxt1>", 0x00000105},
        {"<dxt5>", 0x00000205},
        {"<video>", 0x00000305},
        {"<2d>", 0x00000005},
        {"<3d>", 0x00002005},
        {"<cube>", 0x00001005},
        {"<mipnearest>", 0x01000005},
        {"<miplinear>", 0x02000005},
        {"<mipnone>", 0x00000005},
        {"<nomip>", 0x00000005},
        {"<nearest>", 0x00000005},
        {"<linear>", 0x10000005},
        {"<anisotropic2x>", 0x20000005},
        {"<anisotropic4x>", 0x30000005},
        {"<anisotropic8x>", 0x40000005},
        {"<anisotropic16x>", 0x50000005},
        {"<centroid>", 0x00010005},
        {"<single>", 0x00020005},
        {"<ignoresampler>", 0x00040005},
        {"<repeat>", 0x00100005},
        {"<wrap>", 0x00100005},
        {"<clamp>", 0x00000005},
        {"<clamp_u_repeat_v>", 0x00200005},
        {"<repeat_u_clamp_v>", 0x00300005},
        // A later word of a field replaces an earlier one; special flags add up.
        {"<linear, nearest>", 0x00000005},
        {"<miplinear nomip>", 0x00000005},
        {"<cube,2d,3d>", 0x00002005},
        {"<centroid, single>", 0x00030005},
        {"<ignoresampler,centroid,centroid>", 0x00050005},
        {"<dxt5, 3d, single, repeat_u_clamp_v, miplinear, anisotropic16x>", 0x52322205},
        // Words after the closing bracket count too.
        {"<2d> linear", 0x10000005},
        // Option words are case-sensitive.
        {"<LINEAR>", 0x00000005},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        EXPECT_EQ(samplerOf(assembler, c.options).word, c.word) << c.options;
    }
}

TEST(ShaderAssemblerTest, BiasIsEightTimesTheLastNumberWordTruncatedToItsLowByte) {
    struct Case {
        const char* options;
        int bias;
    };
    // Words that do not yield a finite number end as 0: "1e400" is too large for a double and "1e"
    // lacks its exponent. "-0x10" is not read as -16 either, which would give 0x80 as "<-16>"
    // does, while the unsigned "0x10" is read as 16.
    const Case cases[] = {
        {"<2d, linear>", 0x00},
        {"<-0.5>", 0xFC},
        {"<-1>", 0xF8},
        {"<1.5>", 0x0C},
        {"<15.9>", 0x7F},
        {"<0.1>", 0x00},
        {"<16>", 0x80},
        {"<-16>", 0x80},
        {"<-0.124>", 0x00},
        {"<Linear>", 0x00},
        {"<linear, 2, nearest>", 0x10},
        {"<2, Linear>", 0x00},
        {"<Linear, 2>", 0x10},
        {"<1e400>", 0x00},
        {"<1e3>", 0x40},
        // The host's text-to-number conversion reads the word.
        {"<+2>", 0x10},
        {"<.5>", 0x04},
        {"<5.>", 0x28},
        {"<0x10>", 0x80},
        {"<-0x10>", 0x00},
        {"<1e>", 0x00},
        {"<Infinity>", 0x00},
        {"<-1e-9>", 0x00},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        EXPECT_EQ(samplerOf(assembler, c.options).bias, c.bias) << c.options;
    }
}

// The limit named in a message is one more than the highest index allowed, so vc127 passes and
// vc128 fails against 128 in version 1. Versions 0 and 4 get the same limits as version 3 in these
// cases: fc199 passes in version 0, and fc200 fails in version 4 as it does in version 3.
TEST(ShaderAssemblerTest, RegisterLimitsFollowVersionAndIgnoreLimits) {
    // `indexAt` is the byte offset of the register index that a passing line writes.
    struct Case {
        std::uint32_t version;
        bool ignorelimits;
        bool fragment;
        const char* line;
        // Not used for failing lines, which set it to 0: an error empties the buffer, so there is
        // no index to read.
        int indexAt;
        int index;
        const char* limitError;  // after "error: register operand "; "" when the line passes
    };
    // After 7 bytes of header and 4 of opcode the destination starts at 11, the first source at 15
    // and the sampler 8 bytes later at 23. Each of these fields begins with its two-byte index.
    constexpr int DEST = 11, SRC = 15, SAMPLER = 23;
    const Case cases[] = {
        {1, false, VERT, "mov vt0, vc127", SRC, 127, ""},
        {1, false, VERT, "mov vt0, vc128", 0, 0, "1 (128) index exceeds limit of 128."},
        {2, false, VERT, "mov vt0, vc249", SRC, 249, ""},
        {2, false, VERT, "mov vt0, vc250", 0, 0, "1 (250) index exceeds limit of 250."},
        {0, false, VERT, "mov vt0, vc249", SRC, 249, ""},
        {4, false, VERT, "mov vt0, vc250", 0, 0, "1 (250) index exceeds limit of 250."},
        {1, false, VERT, "mov vt0, va7", SRC, 7, ""},
        {2, false, VERT, "mov vt0, va8", 0, 0, "1 (8) index exceeds limit of 8."},
        {3, false, VERT, "mov vt0, va15", SRC, 15, ""},
        {0, false, VERT, "mov vt0, va16", 0, 0, "1 (16) index exceeds limit of 16."},
        {1, false, VERT, "mov vt7, va0", DEST, 7, ""},
        {1, false, VERT, "mov vt8, va0", 0, 0, "0 (8) index exceeds limit of 8."},
        {2, false, VERT, "mov vt25, va0", DEST, 25, ""},
        {3, false, VERT, "mov vt26, va0", 0, 0, "0 (26) index exceeds limit of 26."},
        {1, false, VERT, "mov vo0, va0", DEST, 0, ""},
        {1, false, VERT, "mov vo1, va0", 0, 0, "0 (1) index exceeds limit of 1."},
        {2, false, VERT, "mov vo1, va0", 0, 0, "0 (1) index exceeds limit of 1."},
        {3, false, VERT, "mov vo1, va0", 0, 0, "0 (1) index exceeds limit of 1."},
        {1, false, VERT, "mov vi7, va0", DEST, 7, ""},
        {1, false, VERT, "mov vi8, va0", 0, 0, "0 (8) index exceeds limit of 8."},
        {2, false, VERT, "mov vi9, va0", DEST, 9, ""},
        {3, false, VERT, "mov vi10, va0", 0, 0, "0 (10) index exceeds limit of 10."},
        {1, false, FRAG, "mov ft0, fc27", SRC, 27, ""},
        {1, false, FRAG, "mov ft0, fc28", 0, 0, "1 (28) index exceeds limit of 28."},
        {2, false, FRAG, "mov ft0, fc63", SRC, 63, ""},
        {2, false, FRAG, "mov ft0, fc64", 0, 0, "1 (64) index exceeds limit of 64."},
        {3, false, FRAG, "mov ft0, fc199", SRC, 199, ""},
        {3, false, FRAG, "mov ft0, fc200", 0, 0, "1 (200) index exceeds limit of 200."},
        {0, false, FRAG, "mov ft0, fc199", SRC, 199, ""},
        {4, false, FRAG, "mov ft0, fc200", 0, 0, "1 (200) index exceeds limit of 200."},
        {1, false, FRAG, "mov ft7, fc0", DEST, 7, ""},
        {1, false, FRAG, "mov ft8, fc0", 0, 0, "0 (8) index exceeds limit of 8."},
        {2, false, FRAG, "mov ft25, fc0", DEST, 25, ""},
        {1, false, FRAG, "tex ft0, v0, fs7", SAMPLER, 7, ""},
        {3, false, FRAG, "tex ft0, v0, fs8", 0, 0, "2 (8) index exceeds limit of 8."},
        {1, false, FRAG, "mov fo0, ft0", DEST, 0, ""},
        {1, false, FRAG, "mov fo1, ft0", 0, 0, "0 (1) index exceeds limit of 1."},
        {2, false, FRAG, "mov fo3, ft0", DEST, 3, ""},
        {0, false, FRAG, "mov fo3, ft0", DEST, 3, ""},
        {4, false, FRAG, "mov fo4, ft0", 0, 0, "0 (4) index exceeds limit of 4."},
        {1, false, FRAG, "mov fd0, ft0", DEST, 0, ""},
        {1, false, FRAG, "mov fd1, ft0", 0, 0, "0 (1) index exceeds limit of 1."},
        {2, false, FRAG, "mov fd1, ft0", 0, 0, "0 (1) index exceeds limit of 1."},
        {3, false, FRAG, "mov fd0, ft0", DEST, 0, ""},
        // ignorelimits: 1024 in every file and version.
        {1, true, VERT, "mov vt0, vc1024", SRC, 1024, ""},
        {1, true, VERT, "mov vt0, vc1025", 0, 0, "1 (1025) index exceeds limit of 1025."},
        {2, true, VERT, "mov vo1024, va0", DEST, 1024, ""},
        {3, true, FRAG, "tex ft0, v0, fs1024", SAMPLER, 1024, ""},
        {1, true, FRAG, "mov fd1024, ft0", DEST, 1024, ""},
        {0, true, VERT, "mov vt0, va1025", 0, 0, "1 (1025) index exceeds limit of 1025."},
        // Aliases share their target's record; the cut falls after their first letter.
        {1, false, VERT, "mov op, va0", DEST, 0, ""},
        {1, false, VERT, "mov op1, va0", 0, 0, "0 (p1) index exceeds limit of 1."},
        {1, false, VERT, "mov vt0, v7", SRC, 7, ""},
        {1, false, VERT, "mov vt0, v8", 0, 0, "1 (8) index exceeds limit of 8."},
        {2, false, VERT, "mov fi9, va0", DEST, 9, ""},
        {1, false, FRAG, "mov oc, ft0", DEST, 0, ""},
        {1, false, FRAG, "mov oc1, ft0", 0, 0, "0 (c1) index exceeds limit of 1."},
        {2, false, FRAG, "mov oc3, ft0", DEST, 3, ""},
        {1, false, FRAG, "mov od, ft0", DEST, 0, ""},
        {1, false, FRAG, "mov od1, ft0", 0, 0, "0 (d1) index exceeds limit of 1."},
    };
    // One assembler throughout: every call sees the limits of its own version.
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        const std::string line = c.line;
        if (*c.limitError == '\0') {
            velmora::native::LogCapture log;
            auto bytes = assembler.assemble(modeName(c.fragment), line, c.version, c.ignorelimits);
            // An error here has to end the test, because the empty buffer that comes with it has
            // no bytes at indexAt.
            ASSERT_EQ(assembler.error(), "") << line << " v" << c.version;
            // The index takes 16 bits, low byte first. Reading both bytes matters for the
            // ignorelimits cases: 1024 is stored as 00 04, and 0 | 4 << 8 gives 1024 again, the
            // shift binding tighter than the or.
            EXPECT_EQ(bytes->at(c.indexAt) | bytes->at(c.indexAt + 1) << 8, c.index) << line;
        } else {
            EXPECT_EQ(assembleError(assembler, c.fragment, line, c.version, c.ignorelimits),
                      "error: register operand " + std::string(c.limitError) + atLine(0, line))
                << " v" << c.version;
        }
    }
}

// The cases also pin the order of the checks. "ddx ft0, ft1" in a version 1 vertex program breaks
// both the version rule and the program type rule, and the version message wins; in version 2 the
// program type message appears instead.
TEST(ShaderAssemblerTest, ErrorsGiveTheFirstMessageWithItsLine) {
    struct Case {
        bool fragment;
        std::uint32_t version;
        std::string source;
        // The message without its line suffix. A relative operand is named with its bracket
        // replaced by 0, so "VC[va0.x]" is reported as VC0. With an offset but no select letter
        // the bracket does not form one operand: in "mov vt0, vc[va0+4]" the registers vt0, vc and
        // va0 count as three.
        std::string message;
        int line;
        std::string lineText;
    };
    const std::string ok = "mov op, va0\n";
    // "error: opcode is only allowed in vertex programs." cannot be reached: no
    // opcode carries the vertex-only flag.
    const Case cases[] = {
        {VERT, 1, "ddx ft0, ft1", "error: opcode requires version 2.", 0, "ddx ft0, ft1"},
        {FRAG, 0, "mov oc, v0\nddy ft0, ft1", "error: opcode requires version 2.", 1,
         "ddy ft0, ft1"},
        {FRAG, 1, "ife ft0.x, fc0.x", "error: opcode requires version 2.", 0, "ife ft0.x, fc0.x"},
        {VERT, 1, ok + "tex ft0, v0, fs0", "error: opcode is only allowed in fragment programs.", 1,
         "tex ft0, v0, fs0"},
        {VERT, 1, "kil vt0.x", "error: opcode is only allowed in fragment programs.", 0,
         "kil vt0.x"},
        {VERT, 2, "ddx vt0, vt1", "error: opcode is only allowed in fragment programs.", 0,
         "ddx vt0, vt1"},
        {FRAG, 1, "add ft0, ft1", "error: wrong number of operands. found 2 but expected 3.", 0,
         "add ft0, ft1"},
        {VERT, 1, "mov vt0, vc[va0+4]", "error: wrong number of operands. found 3 but expected 2.",
         0, "mov vt0, vc[va0+4]"},
        {VERT, 2, "els vt0", "error: wrong number of operands. found 1 but expected 0.", 0,
         "els vt0"},
        {VERT, 1, "mov op, va0, va1, va2 // four",
         "error: wrong number of operands. found 4 but expected 2.", 0,
         "mov op, va0, va1, va2 // four"},
        {VERT, 1, "mov OP, va0", "error: could not find register name for operand 0 (OP).", 0,
         "mov OP, va0"},
        {VERT, 1, "mov op, VC[va0.x]", "error: could not find register name for operand 1 (VC0).",
         0, "mov op, VC[va0.x]"},
        {VERT, 1, ok + ok + "mov op, fc0",
         "error: register operand 1 (fc0) only allowed in fragment programs.", 2, "mov op, fc0"},
        {FRAG, 1, "mov oc, va0", "error: register operand 1 (va0) only allowed in vertex programs.",
         0, "mov oc, va0"},
        {VERT, 1, "mov op, vc128", "error: register operand 1 (128) index exceeds limit of 128.", 0,
         "mov op, vc128"},
        {VERT, 1, "mov vc[va0.x], vt0", "error: relative can not be destination", 0,
         "mov vc[va0.x], vt0"},
        {VERT, 1, "mov vt0, vc[vs0.x]", "error: bad index register", 0, "mov vt0, vc[vs0.x]"},
        {VERT, 1, "mov vt0, vc[VA0.x]", "error: bad index register", 0, "mov vt0, vc[VA0.x]"},
        {VERT, 1, "mov vt0, vc[va0]", "error: bad index register select", 0, "mov vt0, vc[va0]"},
        {VERT, 1, "mov vt0, vc[va0.X+1]", "error: bad index register select", 0,
         "mov vt0, vc[va0.X+1]"},
        {VERT, 1, "mov vt0, vc[va0.x+256]", "error: index offset 256 out of bounds. [0..255]", 0,
         "mov vt0, vc[va0.x+256]"},
        // The suffix shows the line as written: blanks, comment and options included.
        {FRAG, 1, "\t tex ft0, v0, fs9 <linear> // sample  ",
         "error: register operand 2 (9) index exceeds limit of 8.", 0,
         "\t tex ft0, v0, fs9 <linear> // sample  "},
        // Only the first error counts.
        {FRAG, 1, "mov oc, va0\nadd ft0, ft1",
         "error: register operand 1 (va0) only allowed in "
         "vertex programs.",
         0, "mov oc, va0"},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        // The trace also labels checks that fail inside assembleError(), which would otherwise not
        // say which table row they belong to.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(assembleError(assembler, c.fragment, c.source, c.version),
                  c.message + atLine(c.line, c.lineText));
    }
}

// The mode is compared exactly, so "Vertex" and the empty string are refused. Both source lines
// would assemble in a vertex program, so the mode alone causes the error, yet the message still
// carries the number and text of the first line.
TEST(ShaderAssemblerTest, ABadModeFailsAtLineZeroAndShowsNullAsNull) {
    struct Case {
        // Nullable so that a missing mode stays apart from an empty one: std::nullopt is shown as
        // null, "" as nothing between the quotes.
        velmora::native::NullableString mode;
        std::string shown;
    };
    const Case cases[] = {
        {"pixel", "pixel"}, {std::nullopt, "null"}, {"", ""}, {"Vertex", "Vertex"}};
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        velmora::native::LogCapture log;
        auto bytes = assembler.assemble(c.mode, "mov op, va0\nmov v0, va1");
        const std::string expected =
            "ERROR: mode needs to be \"fragment\" or \"vertex\" but is \"" + c.shown + "\"." +
            atLine(0, "mov op, va0");
        EXPECT_EQ(assembler.error(), expected);
        EXPECT_EQ(bytes->length(), 0u);
        EXPECT_EQ(log.entries(), std::vector<std::string>{expected});
    }
}

// The exception leaves assemble() before the steps that add the line suffix, log the error and
// empty the buffer. That is why the header survives, the log stays empty and the mode error ends
// without a line. With a null mode the type byte is 00, the same as for vertex.
TEST(ShaderAssemblerTest, ANullSourceThrowsAfterTheHeaderIsWritten) {
    struct Case {
        velmora::native::NullableString mode;
        const char* headerBytes;
        std::string error;
    };
    const Case cases[] = {
        {"fragment", "a0 01 00 00 00 a1 01", ""},
        {"vertex", "a0 01 00 00 00 a1 00", ""},
        {std::nullopt, "a0 01 00 00 00 a1 00",
         "ERROR: mode needs to be \"fragment\" or \"vertex\" but is \"null\"."},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headerBytes);
        velmora::native::LogCapture log;
        try {
            assembler.assemble(c.mode, std::nullopt);
            ADD_FAILURE() << "no TypeError";
        } catch (const velmora::native::TypeError& e) {
            EXPECT_EQ(e.errorID(), 1009);
        }
        // The call threw instead of returning, so its buffer can be reached only through the
        // assembler. The pointer is tested first because the next check dereferences it.
        ASSERT_NE(assembler.bytecode(), nullptr);
        EXPECT_EQ(hex(*assembler.bytecode()), bytesOf(c.headerBytes));
        EXPECT_EQ(assembler.error(), c.error);
        EXPECT_EQ(log.entries(), std::vector<std::string>{});
    }
}

TEST(ShaderAssemblerTest, Instruction2048PassesAnd2049Fails) {
    std::string source;
    for (int i = 0; i < 2048; ++i)
        source += "mov op, va0\n";
    ShaderAssembler assembler;
    EXPECT_EQ(assembleOk(assembler, VERT, source).size(), 2 * (7 + 24 * 2048u));
    EXPECT_EQ(assembleError(assembler, VERT, source + "mov op, va1"),
              "error: too many opcodes. maximum is 2048." + atLine(2048, "mov op, va1"));
}

// An unknown mnemonic is no error, so assembly goes on with the next line. Whether it earns a
// warning depends on what is left once options, comment and outer blanks are gone: "<linear>"
// leaves nothing and "x1// note" leaves two characters, so both are passed over silently.
// Mnemonics are case-sensitive, hence the warning for MOV.
TEST(ShaderAssemblerTest, UnknownMnemonicsAreSkippedWithAWarningFromThreeCharacters) {
    const std::string source =
        "\n"              // line 0, empty
        "   \n"           // line 1, blanks
        "// comment\n"    // line 2
        "foo ft0, fc0\n"  // line 3
        "ab\n"            // line 4, two characters
        "<linear>\n"      // line 5, only an option group
        "MOV op, va0\n"   // line 6
        "mov op, va0\n"   // line 7
        "  x1// note\n"   // line 8, two characters after trimming and cutting
        "#!?";            // line 9
    ShaderAssembler assembler;
    velmora::native::LogCapture log;
    auto bytes = assembler.assemble("vertex", source);
    EXPECT_EQ(assembler.error(), "");
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"warning: bad line 3: foo ft0, fc0",
                                                       "warning: bad line 6: MOV op, va0",
                                                       "warning: bad line 9: #!?"}));
    EXPECT_EQ(bytes->length(), 7u + 24u);
}

TEST(ShaderAssemblerTest, LinesCountAfterRunsOfLineBreaksCollapse) {
    // The failing line "mov op, fc0" reports its number among the lines left.
    struct Case {
        std::string source;
        int line;
    };
    const Case cases[] = {
        {"mov op, fc0", 0},
        {"\nmov op, fc0", 1},
        {"\n\n\n\nmov op, fc0", 1},
        {"mov op, va0\n\n\nmov op, fc0", 1},
        {"mov op, va0\r\nmov op, fc0", 1},
        {"mov op, va0\r\n\r\nmov op, fc0", 1},
        {"mov op, va0\n  \nmov op, fc0", 2},
        {"a\fb\vc\rmov op, fc0", 3},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(assembleError(assembler, VERT, c.source),
                  "error: register operand 1 (fc0) only allowed in fragment programs." +
                      atLine(c.line, "mov op, fc0"));
    }
}

// The mnemonic is taken from the first three letters, so "movop" splits into mov and op. Stray
// punctuation around the operands is passed over, and an option group on a mov changes none of its
// bytes.
TEST(ShaderAssemblerTest, LineSpellingsThatAssembleAlike) {
    const char* lines[] = {
        "mov op, va0 // copy", "movop, va0",   "mov op va0",           "  mov op, va0\t",
        "mov op,,va0;",        "mov _op: va0", "mov op, va0 <linear>",
    };
    ShaderAssembler assembler;
    const std::string expected = assembleOk(assembler, VERT, "mov op, va0");
    for (const char* line : lines)
        EXPECT_EQ(assembleOk(assembler, VERT, line), expected) << line;
}

// An option group replaces the stored options and holds for the tex lines after it, whichever line
// it stands on. "bad line <nearest, 1>" emits no token, yet it resets the filter set by linear, so
// the word drops from 0x10000005 to 5; the empty group "<>" after a mov does the same. A tex line
// without a group uses defaults only if no earlier line of the call has set options.
TEST(ShaderAssemblerTest, SamplerOptionsCarryOverToLaterLinesOfTheSameCall) {
    // Sampler words of each tex line in order (bytes 27-30 of each token).
    struct Case {
        std::string source;
        std::vector<std::uint32_t> words;
    };
    const Case cases[] = {
        {"tex ft0, v0, fs0 <2d, linear>\ntex ft1, v0, fs1", {0x10000005, 0x10000005}},
        {"tex ft0, v0, fs0\n<repeat>\ntex ft1, v0, fs1", {0x00000005, 0x00100005}},
        {"tex ft0, v0, fs0 <linear>\nbad line <nearest, 1>\ntex ft1, v0, fs1",
         {0x10000005, 0x00000005}},
        {"tex ft0, v0, fs0 <linear>\nmov ft1, ft0 <> \ntex ft1, v0, fs1", {0x10000005, 0x00000005}},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        // The entries are not compared, because the "bad line" case logs a warning. For the same
        // reason assembleOk() cannot be used here.
        velmora::native::LogCapture log;
        auto bytes = assembler.assemble("fragment", c.source);
        ASSERT_EQ(assembler.error(), "") << c.source;
        std::vector<std::uint32_t> words;
        for (std::uint32_t token = 7; token < bytes->length(); token += 24) {
            // 0x28 is the low opcode byte of tex, so the mov token in the last case adds no word.
            if (bytes->at(token) != 0x28) continue;
            std::uint32_t word = 0;
            // Offset 20 within a token is the start of the sampler word: for the first token, at
            // 7, that is byte 27.
            for (int i = 3; i >= 0; --i)
                word = word << 8 | bytes->at(token + 20 + i);
            words.push_back(word);
        }
        EXPECT_EQ(words, c.words) << c.source;
    }
    // A new call starts without options.
    EXPECT_EQ(samplerOf(assembler, "").word, 5u);
}

// In "vc[vt1.w+255].zw" the source field reads: index register number 01 00, offset ff, swizzle
// fe, type 01 for vc, type 02 for vt, select 03 for w, and 80, which marks the operand as
// relative. The offset has one byte, which fits the accepted range of 0 to 255; without an offset
// it is 0.
TEST(ShaderAssemblerTest, RelativeSourcesAndKeptLaxChecks) {
    struct Case {
        bool fragment;
        const char* line;
        const char* token;
    };
    const Case cases[] = {
        {VERT, "mov vt0, vc[va3.x+2]",
         "00000000, 00 00 0f 02, 03 00 02 e4, 01 00 00 80, 00000000, 00000000"},
        {VERT, "mov vt0, vc[vt1.w+255].zw",
         "00000000, 00 00 0f 02, 01 00 ff fe, 01 02 03 80, 00000000, 00000000"},
        {VERT, "mov vt0, vc[va0.y+1].x",
         "00000000, 00 00 0f 02, 00 00 01 00, 01 00 01 80, 00000000, 00000000"},
        {VERT, "mov vt0, vc[va0.x]",
         "00000000, 00 00 0f 02, 00 00 00 e4, 01 00 00 80, 00000000, 00000000"},
        // The index register is checked neither for its file nor for the program type.
        {VERT, "mov vt0, vc[ft5.x]",
         "00000000, 00 00 0f 02, 05 00 00 e4, 01 02 00 80, 00000000, 00000000"},
        // tex's third operand need not be a sampler; the field says 5 all the same.
        {FRAG, "tex ft0, v0, fc3.xy",
         "28000000, 00 00 0f 02, 00 00 00 e4, 04 00 00 00, 03 00 00 00, 05 00 00 00"},
        // Write and read flags are not tested.
        {VERT, "mov vc0, vt0",
         "00000000, 00 00 0f 01, 00 00 00 e4, 02 00 00 00, 00000000, 00000000"},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        EXPECT_EQ(assembleOk(assembler, c.fragment, c.line), header(c.fragment) + bytesOf(c.token))
            << c.line;
    }
}

// 4294967296 is 2^32 and would wrap to 0, and 4294967423 would wrap to 127, both valid for vc in
// version 1. The range check must therefore see the whole number before it is narrowed. The
// message repeats the digits as written, except for the relative operand, whose bracket again
// appears as 0.
TEST(ShaderAssemblerTest, RegisterNumbersAreComparedAsWritten) {
    // Digit runs that wrap modulo 2^32 into the range are still out of range.
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"mov op, vc4294967296",
         "error: register operand 1 (4294967296) index exceeds limit of 128."},
        {"mov op, vc4294967423",
         "error: register operand 1 (4294967423) index exceeds limit of 128."},
        {"mov op, vc99999999999999999999999",
         "error: register operand 1 (99999999999999999999999) index exceeds limit of 128."},
        {"mov vt4294967296, va0",
         "error: register operand 0 (4294967296) index exceeds limit of 8."},
        // The index register's number is held against the indexed file's range.
        {"mov vt0, vc[va4294967296.x]",
         "error: register operand 1 (0) index exceeds limit of 128."},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(assembleError(assembler, VERT, c.line), c.message + atLine(0, c.line));
    }
    // Leading zeros do not make a number large.
    EXPECT_EQ(assembleOk(assembler, VERT, "mov vt0, vc000000000000000000127"),
              assembleOk(assembler, VERT, "mov vt0, vc127"));
}

// "va.x" means va0.x. In "vc[vt.y+130]" the offset 130 is stored as 82, followed by type 01 for
// vc, index type 02 for vt and select 01 for y.
TEST(ShaderAssemblerTest, AnIndexRegisterWithoutDigitsIsNumberZero) {
    ShaderAssembler assembler;
    EXPECT_EQ(assembleOk(assembler, VERT, "mov vt0, vc[va.x+4]"),
              header(VERT) + bytesOf("00000000, 00 00 0f 02, 00 00 04 e4, 01 00 00 80, "
                                     "00000000, 00000000"));
    EXPECT_EQ(assembleOk(assembler, VERT, "mov vt0, vc[vt.y+130]"),
              header(VERT) + bytesOf("00000000, 00 00 0f 02, 00 00 82 e4, 01 02 01 80, "
                                     "00000000, 00000000"));
}

// The comparisons with bytecode() are about identity, not content: it is null before the first
// call and afterwards points to the buffer of the latest one, even when that call failed. A caller
// can keep an earlier result, since later calls neither clear nor refill it.
TEST(ShaderAssemblerTest, EveryCallReturnsANewBufferAndLeavesEarlierOnesAlone) {
    ShaderAssembler assembler;
    EXPECT_EQ(assembler.bytecode(), nullptr);
    auto first = assembler.assemble("vertex", "mov op, va0");
    // Copied to text before the next call, so that a change to the first buffer would show against
    // it.
    const std::string firstBytes = hex(*first);
    EXPECT_EQ(assembler.bytecode(), first);
    velmora::native::LogCapture log;
    auto second = assembler.assemble("fragment", "mov oc, va0");
    EXPECT_NE(second, first);
    EXPECT_EQ(assembler.bytecode(), second);
    EXPECT_EQ(second->length(), 0u);
    EXPECT_EQ(hex(*first), firstBytes);
    auto third = assembler.assemble("fragment", "mov oc, v0");
    // A successful call clears the error left by the failed one before it.
    EXPECT_EQ(assembler.error(), "");
    EXPECT_EQ(second->length(), 0u);
    EXPECT_EQ(third->length(), 31u);
}

// The constructor flag turns on a log of each lookup result, followed by a dump. The empty first
// line is looked up too and gives "null", and the alias v1 appears under its target vi. The dump
// prints groups of four bytes, four groups to a row: the 31 bytes fill one row and leave 15, so
// the last group has three bytes.
TEST(ShaderAssemblerTest, DebugLogShowsLookupsAndAHexDump) {
    ShaderAssembler assembler(true);
    velmora::native::LogCapture log;
    assembler.assemble("fragment", "\ntex ft1, v1, fs0 <linear>");
    EXPECT_EQ(
        log.entries(),
        (std::vector<std::string>{
            "null",
            "[OpCode name=\"tex\", numRegister=3, emitCode=40, flags=40]",
            "[Register name=\"ft\", longName=\"fragment temporary\", emitCode=2, range=7, "
            "flags=35]",
            "[Register name=\"vi\", longName=\"varying\", emitCode=4, range=7, flags=99]",
            "[Register name=\"fs\", longName=\"texture sampler\", emitCode=5, range=7, flags=34]",
            "generated bytecode:\n a0010000 00a10128 00000001 000f0201"
            "\n 0000e404 00000000 00000005 000010",
        }));

    // Emptied so that the next comparison sees one call only. On an error the message comes after
    // the lookups and before the dump. oc is found, and its fo record logged, before the program
    // type is tested. The buffer is already empty when it is dumped, so the heading stands alone.
    log.clear();
    assembler.assemble("vertex", "mov vt0, vc0\nmov op, oc");
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{
                  "[OpCode name=\"mov\", numRegister=2, emitCode=0, flags=0]",
                  "[Register name=\"vt\", longName=\"vertex temporary\", emitCode=2, range=7, "
                  "flags=67]",
                  "[Register name=\"vc\", longName=\"vertex constant\", emitCode=1, range=127, "
                  "flags=66]",
                  "[OpCode name=\"mov\", numRegister=2, emitCode=0, flags=0]",
                  "[Register name=\"vo\", longName=\"vertex output\", emitCode=3, range=0, "
                  "flags=65]",
                  "[Register name=\"fo\", longName=\"fragment output\", emitCode=3, range=0, "
                  "flags=33]",
                  "error: register operand 1 (oc) only allowed in fragment programs.\n  at line "
                  "1 mov op, oc",
                  "generated bytecode:",
              }));

    // An empty source still counts as one line with a failed lookup, hence "null". The 7 header
    // bytes print as a group of four and a group of three.
    log.clear();
    assembler.assemble("fragment", "");
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{"null", "generated bytecode:\n a0010000 00a101"}));
}

// Verbose output is separate from the debug flag: the six entries contain neither lookup results
// nor a dump. An argcode entry ends with the index and the mask or swizzle in decimal, so [0][1]
// is vt0 with mask x, and [1][228] is index register 1 with the default swizzle 0xE4.
TEST(ShaderAssemblerTest, VerboseLogShowsTheEmittedFields) {
    velmora::native::utils::EventLoop::useManualClock(5000);
    ShaderAssembler assembler;
    assembler.verbose = true;
    velmora::native::LogCapture log;
    assembler.assemble("vertex", "mov vt0.x, vc[va1.y+3]");
    std::vector<std::string> entries = log.entries();
    // Ends the test on a wrong count, since the checks below index up to entry 5.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], "emit opcode=[OpCode name=\"mov\", numRegister=2, emitCode=0, flags=0]");
    EXPECT_EQ(entries[1],
              "  emit argcode=[Register name=\"vt\", longName=\"vertex temporary\", emitCode=2, "
              "range=7, flags=67][0][1]");
    EXPECT_EQ(entries[2], "IS REL");
    EXPECT_EQ(entries[3], "RELATIVE: type=0==va sel=1==.y idx=1 offset=3");
    EXPECT_EQ(entries[4],
              "  emit argcode=[Register name=\"vc\", longName=\"vertex constant\", emitCode=1, "
              "range=127, flags=66][1][228]");
    EXPECT_EQ(entries[5], "ShaderAssembler.assemble time: 0s");  // the clock stood still

    log.clear();
    assembler.assemble("fragment", "tex ft0, v0, fs0 <2d, -0.5, linear>");
    entries = log.entries();
    // Eleven entries: the opcode, three operands, six lines about the sampler and the time. The
    // slice from 3 up to but excluding 10 starts at the fs0 operand and leaves out the time. The
    // bits value 268435456 is 0x10000000, the field for linear, without the register type 5 that
    // the emitted word also carries.
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(
        std::vector<std::string>(entries.begin() + 3, entries.begin() + 10),
        (std::vector<std::string>{"  emit argcode=[Register name=\"fs\", longName=\"texture "
                                  "sampler\", emitCode=5, range=7, flags=34][0][228]",
                                  "  emit sampler", "    opt: 2d", "    opt: -0.5",
                                  "    bias: -0.5", "    opt: linear", "    bits: 268435456"}));
}

// The negative result is intended. A difference wrapped to 32 bits would be 1000 ms and print as
// 1s, so the subtraction must not be done in the clock's own int type.
TEST(ShaderAssemblerTest, VerboseTimeIsTheDifferenceOfTheClockReadingsEvenAcrossAWrap) {
    // The int clock reads 2147483000 at the start; the first log entry moves it a
    // second on, past 2^31 ms, where it reads 2147484000 - 2^32 = -2147483296.
    // (-2147483296 - 2147483000) / 1000 = -4294966.296.
    velmora::native::utils::EventLoop::useManualClock(2147483000);
    ShaderAssembler assembler;
    assembler.verbose = true;
    // Declared before the capture and therefore destroyed after it. The sink set below holds a
    // reference to this vector, so the order of these declarations has to stay.
    std::vector<std::string> entries;
    velmora::native::LogCapture restoresTheSink;
    velmora::native::Log::setSink([&entries](const std::string& entry) {
        entries.push_back(entry);
        // The first entry is logged after the start reading and before the final one, so moving
        // the clock here puts the jump between the two. The entry is stored first, which makes the
        // size 1 at exactly that moment.
        if (entries.size() == 1) velmora::native::utils::EventLoop::setTime(2147484000);
    });
    assembler.assemble("vertex", "mov op, va0");
    // back() must not be called on an empty vector, so a run that logged nothing ends the test
    // here.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "ShaderAssembler.assemble time: -4294966.296s");
}

}  // namespace
