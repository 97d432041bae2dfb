// The framework's own shader texts, assembled as the core assembles them
// (version 1, limits enforced), against bytes worked out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "velmora/native/Log.h"
#include "velmora/shaders/ShaderAssembler.h"
#include "velmora/shaders/ShaderTestSupport.h"

namespace {

using shader_test::bytesOf;
using shader_test::header;
using shader_test::hex;
using velmora::shaders::ShaderAssembler;

// The capture lives for one call, so the log check sees only this assembly. Both checks are
// non-fatal and the bytes are still returned, which lets the caller's comparison report its own
// difference as well.
std::string assembled(ShaderAssembler& assembler, const char* mode, const std::string& source) {
    velmora::native::LogCapture log;
    std::string bytes = hex(*assembler.assemble(mode, source));
    EXPECT_EQ(assembler.error(), "") << source;
    EXPECT_EQ(log.entries(), std::vector<std::string>{}) << source;
    return bytes;
}

// Writes the low byte first: 0x10000005 becomes "05000010". The buffer holds eight digits and the
// terminating zero.
std::string littleEndian(std::uint32_t word) {
    char text[9];
    // Shifts bind tighter than "&", so each argument is shifted first and then masked. The last
    // one needs no mask, because a 32-bit word shifted by 24 has only eight bits left.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", word & 0xFF, word >> 8 & 0xFF,
                  word >> 16 & 0xFF, word >> 24);
    return text;
}

// Quad batch pieces, exactly as the batch writes them.
const std::string POSITION = "m44 op, va0, vc1 \n";
// The uneven blanks and the one before the line break belong to the input; the assembler has to
// pass over them.
const std::string COLOUR = "mul v0, va1, vc0 \n";
const std::string TEXCOORDS = "mov v1, va2      \n";
const std::string FRAGMENT_UNTEXTURED = "mov oc, v0       \n";
const std::string TINTED_FIRST = "tex ft1,  v1, fs0 <\?\?\?> \n";
const std::string TINTED_SECOND = "mul  oc, ft1,  v0       \n";
const std::string UNTINTED = "tex  oc,  v1, fs0 <\?\?\?> \n";

// Tokens of those pieces.
const char* POSITION_TOKEN = "18000000 00000f03 000000e4 00000000 010000e4 01000000";
// Each token has 24 bytes: opcode, destination, then two sources of eight bytes. Here 03 is mul;
// the destination is register 0 with mask f and type 04; the sources are register 1 of type 00 and
// register 0 of type 01. The byte e4 is the swizzle xyzw, two bits per component from the lowest
// up.
const char* COLOUR_TOKEN = "03000000 00000f04 010000e4 00000000 000000e4 01000000";
// An instruction with one source leaves the second source's eight bytes zero.
const char* TEXCOORDS_TOKEN = "00000000 01000f04 020000e4 00000000 00000000 00000000";
const char* FRAGMENT_UNTEXTURED_TOKEN = "00000000 00000f03 000000e4 04000000 00000000 00000000";
// Only the first 20 bytes of the token. The last four are the sampler word, which depends on the
// options and is added by the test.
const char* TINTED_FIRST_HEAD = "28000000 01000f02 010000e4 04000000 00000000";
const char* TINTED_SECOND_TOKEN = "03000000 00000f03 010000e4 02000000 000000e4 04000000";
const char* UNTINTED_HEAD = "28000000 00000f03 010000e4 04000000 00000000";

std::string withOptions(std::string piece, const std::string& options) {
    return piece.replace(piece.find("<\?\?\?>"), 5, options);
}

TEST(ShaderAssemblerFrameworkProgramsTest, QuadBatchVertexAndUntexturedPrograms) {
    ShaderAssembler assembler;
    // One assembler serves all four programs, so each result must begin with a fresh header and
    // hold nothing of the program before it.
    EXPECT_EQ(assembled(assembler, "vertex", POSITION + COLOUR),
              header(false) + bytesOf(POSITION_TOKEN) + bytesOf(COLOUR_TOKEN));
    EXPECT_EQ(
        assembled(assembler, "vertex", POSITION + COLOUR + TEXCOORDS),
        header(false) + bytesOf(POSITION_TOKEN) + bytesOf(COLOUR_TOKEN) + bytesOf(TEXCOORDS_TOKEN));
    EXPECT_EQ(assembled(assembler, "vertex", POSITION + TEXCOORDS),
              header(false) + bytesOf(POSITION_TOKEN) + bytesOf(TEXCOORDS_TOKEN));
    EXPECT_EQ(assembled(assembler, "fragment", FRAGMENT_UNTEXTURED),
              header(true) + bytesOf(FRAGMENT_UNTEXTURED_TOKEN));
}

TEST(ShaderAssemblerFrameworkProgramsTest, TexturedFragmentsForEveryTextureLookupOptionText) {
    // The option words that the render support's lookup flags give per argument, with
    // the sampler-word bits each one stands for.
    struct Word {
        const char* text;
        std::uint32_t bits;
    };
    struct Format {
        const char* name;
        Word word;  // text "" for none
    };
    const Format formats[] = {{"bgra", {"", 0}},
                              {"compressed", {"dxt1", 0x00000100}},
                              {"compressedAlpha", {"dxt5", 0x00000200}}};
    const Word wraps[] = {{"clamp", 0}, {"repeat", 0x00100000}};  // repeat false, true
    struct Smoothing {
        const char* name;
        Word filter;
        Word mipWithMipmaps;
    };
    // Without mipmaps all three smoothings use mipnone, which leaves "bilinear" and "trilinear"
    // with identical option text. With mipmaps they differ only in the mip word.
    const Smoothing smoothings[] = {
        {"none", {"nearest", 0}, {"mipnearest", 0x01000000}},
        {"bilinear", {"linear", 0x10000000}, {"mipnearest", 0x01000000}},
        {"trilinear", {"linear", 0x10000000}, {"miplinear", 0x02000000}},
    };
    const Word mipNone = {"mipnone", 0};

    ShaderAssembler assembler;
    for (const Format& format : formats) {
        // The loops cover 3 formats, 2 mipmap settings, 2 wraps and 3 smoothings, 36 combinations,
        // each assembled with and without tint.
        for (bool mipMapping : {false, true}) {
            for (const Word& wrap : wraps) {
                for (const Smoothing& smoothing : smoothings) {
                    const Word& mip = mipMapping ? smoothing.mipWithMipmaps : mipNone;
                    std::string options = std::string("<2d,") + wrap.text + ",";
                    // Plain bgra has no option word, so its comma is left out too.
                    if (*format.word.text != '\0') options += std::string(format.word.text) + ",";
                    options += std::string(smoothing.filter.text) + "," + mip.text + ">";
                    // Adding works like OR because the bits do not overlap. For dxt5, repeat,
                    // linear and miplinear: 5 + 0x200 + 0x00100000 + 0x10000000 + 0x02000000 =
                    // 0x12100205, stored as 05 02 10 12.
                    const std::uint32_t word =
                        5 + format.word.bits + wrap.bits + smoothing.filter.bits + mip.bits;
                    SCOPED_TRACE(options);

                    EXPECT_EQ(assembled(assembler, "fragment",
                                        withOptions(TINTED_FIRST, options) + TINTED_SECOND),
                              header(true) + bytesOf(TINTED_FIRST_HEAD) + littleEndian(word) +
                                  bytesOf(TINTED_SECOND_TOKEN));
                    EXPECT_EQ(assembled(assembler, "fragment", withOptions(UNTINTED, options)),
                              header(true) + bytesOf(UNTINTED_HEAD) + littleEndian(word));
                }
            }
        }
    }
}

TEST(ShaderAssemblerFrameworkProgramsTest, TheOptionTextOfABilinearBgraTexture) {
    // "<2d,clamp,linear,mipnone>": 2d 0, clamp 0, linear 1 in bits 28-31, mipnone 0,
    // and the register type 5 in bits 0-3: 0x10000005.
    ShaderAssembler assembler;
    // The header is spelled out here: a0, version 1 in four bytes with the lowest first, a1, and
    // 01 for a fragment program.
    EXPECT_EQ(
        assembled(assembler, "fragment",
                  "tex ft1,  v1, fs0 <2d,clamp,linear,mipnone> \n"
                  "mul  oc, ft1,  v0       \n"),
        bytesOf("a0 01 00 00 00 a1 01"
                "28 00 00 00, 01 00 0f 02, 01 00 00 e4, 04 00 00 00, 00 00 00 00, 05 00 00 10"
                "03 00 00 00, 00 00 0f 03, 01 00 00 e4, 02 00 00 00, 00 00 00 e4, 04 00 00 00"));
}

TEST(ShaderAssemblerFrameworkProgramsTest, FragmentFilterStandardPrograms) {
    // The matrix starts at vc0 here and not at vc1 as in the quad batch, so the register number in
    // the second source is 00.
    const std::string vertexShader = std::string("m44 op, va0, vc0 \n") + "mov v0, va1      \n";
    const std::string fragmentShader = "tex oc, v0, fs0 <2d, clamp, linear, mipnone>";
    ShaderAssembler assembler;
    EXPECT_EQ(
        assembled(assembler, "vertex", vertexShader),
        bytesOf("a0 01 00 00 00 a1 00"
                "18 00 00 00, 00 00 0f 03, 00 00 00 e4, 00 00 00 00, 00 00 00 e4, 01 00 00 00"
                "00 00 00 00, 00 00 0f 04, 01 00 00 e4, 00 00 00 00, 00 00 00 00, 00 00 00 00"));
    // The blanks after the commas in the option text change nothing: the sampler word is again
    // 0x10000005.
    EXPECT_EQ(
        assembled(assembler, "fragment", fragmentShader),
        bytesOf("a0 01 00 00 00 a1 01"
                "28 00 00 00, 00 00 0f 03, 00 00 00 e4, 04 00 00 00, 00 00 00 00, 05 00 00 10"));
}

}  // namespace
