/*
 * Exercises the decoder that turns shader bytecode into a checked description, and the translator
 * that takes a vertex and a fragment description as a pair. Most malformed programs are made by
 * assembling a valid one and overwriting single bytes at known offsets of its first instruction.
 * Decoding must refuse them with a message that names the problem, while valid programs must
 * report which registers they use. Rules that need both programs, such as matching varyings, are
 * checked at translation, after both halves have been decoded on their own.
 */
#include "velmora/native/display3D/detail/ShaderDecoder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GpuTestSupport.h"
#include "velmora/native/Error.h"
#include "velmora/native/display3D/detail/ShaderTranslator.h"

namespace {

using velmora::native::display3D::detail::ShaderDecoder;
using velmora::native::display3D::detail::ShaderTranslator;

// Returns a copy of the assembled bytes, which a case may then patch freely. Passing version 2
// yields a header that the decoder must refuse.
std::vector<std::uint8_t> bytesOf(const std::string& mode, const std::string& source,
                                  std::uint32_t version = 1) {
    velmora::shaders::ShaderAssembler assembler;
    auto bytes = assembler.assemble(mode, source, version);
    EXPECT_EQ(assembler.error(), "") << source;
    return bytes->bytes();
}

// Byte offsets in a program's first instruction (the header is 7 bytes).
constexpr std::size_t OPCODE = 7;
// An instruction takes 24 bytes: opcode at 7 to 10, destination at 11 to 14, first source at 15 to
// 22, second source or sampler at 23 to 30. Indices take two bytes, hence the gap between 11 and
// 13.
constexpr std::size_t DEST_INDEX = 11, DEST_MASK = 13, DEST_TYPE = 14;
// For a relative operand SRC_INDEX is the index register's number, SRC_OFFSET the constant added
// and SRC_SELECT its component; the byte at SRC_INDEX + 5 is that register's type.
constexpr std::size_t SRC_INDEX = 15, SRC_OFFSET = 17, SRC_TYPE = 19, SRC_SELECT = 21,
                      SRC_MODE = 22;
constexpr std::size_t SECOND = 23;                // second source or sampler field
constexpr std::size_t SAMPLER_WORD = SECOND + 4;  // bytes 27-30

// The tex comes first because the patch offsets point into the first instruction.
const char* const TEX = "tex ft0, v0, fs0 <2d,linear,clamp>\nmov oc, ft0";

// A program, the kind it is decoded as, the bytes to overwrite as pairs of offset and value, and
// words the error must contain.
struct BadCase {
    const char* what;
    bool fragment;
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<std::size_t, std::uint8_t>> patches;
    const char* message;
};

// Some patches break more than one rule, so the expected words also pin the order of the checks.
// Turning the destination of the single mov into an attribute, for example, leaves the position
// unwritten as well, yet the error must name the attribute.
TEST(ShaderDecoderTest, RefusesMalformedAndUnsupportedPrograms) {
    const auto mov = bytesOf("vertex", "mov op, va0");
    const auto tex = bytesOf("fragment", TEX);
    const auto movFc = bytesOf("fragment", "mov oc, fc0");
    const auto relative = bytesOf("vertex", "mov op, vc[va0.x+4]");
    auto longer = mov;
    // One byte more makes 32, which is no longer 7 plus a multiple of 24.
    longer.push_back(0);
    const std::vector<BadCase> cases = {
        {"empty", false, {}, {}, "Invalid vertex program: the bytecode is empty"},
        {"short", false, {0xA0, 1, 0, 0, 0}, {}, "shorter than its header"},
        {"magic", false, mov, {{0, 0xA1}}, "the header is not valid"},
        {"version 2", false, bytesOf("vertex", "mov op, va0", 2), {}, "version 2 is not supported"},
        {"version 0", true, movFc, {{1, 0}}, "version 0 is not supported"},
        {"fragment as vertex", false, tex, {}, "this is a fragment program"},
        {"vertex as fragment", true, mov, {}, "this is a vertex program"},
        {"program type", false, mov, {{6, 2}}, "the program type 2 is unknown"},
        {"length", false, longer, {}, "plus 24 bytes per instruction"},
        {"unknown opcode", false, mov, {{OPCODE, 0x22}}, "instruction 0 (?): the opcode 0x22"},
        {"version-2 opcode", true, movFc, {{OPCODE, 0x1A}}, "(ddx): the opcode needs version 2"},
        {"tex in a vertex program", false, mov, {{OPCODE, 0x28}}, "only allowed in fragment"},
        {"attribute written",
         false,
         mov,
         {{DEST_TYPE, 0}},
         "va (vertex attribute) cannot be written"},
        {"constant written",
         false,
         mov,
         {{DEST_TYPE, 1}},
         "vc (vertex constant) cannot be written"},
        {"second position", false, mov, {{DEST_INDEX, 1}}, "vo1 is beyond the last register vo0"},
        {"temporary 8", false, mov, {{DEST_TYPE, 2}, {DEST_INDEX, 8}}, "vt8 is beyond"},
        {"vc128",
         false,
         mov,
         {{SRC_TYPE, 1}, {SRC_INDEX, 128}},
         "vc128 is beyond the last register vc127"},
        {"fc28", true, movFc, {{SRC_INDEX, 28}}, "fc28 is beyond the last register fc27"},
        {"va8", false, mov, {{SRC_INDEX, 8}}, "va8 is beyond"},
        {"sampler file in a vertex program", false, mov, {{SRC_TYPE, 5}}, "is a sampler"},
        {"sampler read as a source",
         true,
         movFc,
         {{SRC_TYPE, 5}},
         "is a sampler, which only tex reads"},
        {"output read", true, movFc, {{SRC_TYPE, 3}}, "fo (fragment output) cannot be read"},
        {"unknown register type", true, movFc, {{SRC_TYPE, 9}}, "register type 9"},
        {"depth output", true, movFc, {{DEST_TYPE, 6}}, "the depth output is not supported"},
        {"write mask 0", false, mov, {{DEST_MASK, 0}}, "the write mask 0"},
        {"write mask 16", false, mov, {{DEST_MASK, 16}}, "the write mask 16"},
        {"padding", false, mov, {{SECOND + 3, 1}}, "unused operand bytes are not zero"},
        {"direct with an offset",
         false,
         mov,
         {{SRC_OFFSET, 4}},
         "carries relative-addressing fields"},
        {"addressing mode", false, mov, {{SRC_MODE, 0x40}}, "unknown addressing mode 64"},
        {"relative temporary", false, relative, {{SRC_TYPE, 2}}, "only constants can be addressed"},
        {"index component", false, relative, {{SRC_SELECT, 4}}, "index component 4"},
        {"index register va8", false, relative, {{SRC_INDEX, 8}}, "va8 is beyond"},
        {"index register output", false, relative, {{SRC_INDEX + 5, 3}}, "vo cannot be read"},
        {"cube", true, tex, {{SAMPLER_WORD + 1, 0x10}}, "cube textures are not supported"},
        {"3d", true, tex, {{SAMPLER_WORD + 1, 0x20}}, "3D textures are not supported"},
        {"video", true, tex, {{SAMPLER_WORD + 1, 0x03}}, "video textures are not supported"},
        {"filter 6", true, tex, {{SAMPLER_WORD + 3, 0x60}}, "holds an unknown option"},
        {"sampler register type",
         true,
         tex,
         {{SAMPLER_WORD, 0x04}},
         "the sampler field is malformed"},
        {"sampler reserved byte", true, tex, {{SECOND + 3, 1}}, "the sampler field is malformed"},
        {"fs8", true, tex, {{SECOND, 8}}, "fs8 is beyond the last sampler fs7"},
        {"no position",
         false,
         bytesOf("vertex", "mov vt0, va0"),
         {},
         "never writes the position output op"},
        {"no colour",
         true,
         bytesOf("fragment", "mov ft0, fc0"),
         {},
         "never writes the colour output oc"},
        {"kil with a destination",
         true,
         bytesOf("fragment", "kil ft0.x\nmov oc, fc0"),
         {{DEST_MASK, 15}},
         "unused operand bytes are not zero"},
    };
    for (const auto& c : cases) {
        // The cases are constant, so the patches go into a copy.
        auto bytes = c.bytes;
        for (const auto& [at, value] : c.patches)
            bytes[at] = value;
        try {
            ShaderDecoder::decode(bytes, c.fragment);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const velmora::native::Error& e) {
            EXPECT_NE(e.message().find(c.message), std::string::npos)
                << c.what << ": " << e.message();
        }
    }
}

TEST(ShaderDecoderTest, NotesWhatTheFrameworkQuadProgramsUse) {
    const auto vertex = ShaderDecoder::decode(
        bytesOf("vertex", "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n"), false);
    // The masks have one bit per register, so 0b111 stands for va0, va1 and va2. constantsUsed is
    // instead a count up to the highest register read.
    EXPECT_EQ(vertex.attributesRead, 0b111u);
    EXPECT_EQ(vertex.constantsUsed, 5u);  // vc0 to vc4: the matrix's four rows from vc1
    EXPECT_EQ(vertex.varyingsWritten, 0b11u);
    const auto fragment = ShaderDecoder::decode(
        bytesOf("fragment",
                "tex ft1,  v1, fs0 <2d,clamp,linear,mipnone> \nmul  oc, ft1,  v0       \n"),
        true);
    EXPECT_EQ(fragment.varyingsRead, 0b11u);
    EXPECT_EQ(fragment.samplersUsed, 0b1u);
    EXPECT_EQ(fragment.constantsUsed, 0u);
    // Relative addressing may reach every constant.
    EXPECT_EQ(ShaderDecoder::decode(bytesOf("vertex", "mov op, vc[va3.y+2]"), false).constantsUsed,
              128u);
    // A matrix read must fit its file: vc125 to vc128 does not.
    EXPECT_THROW(ShaderDecoder::decode(bytesOf("vertex", "m44 op, va0, vc125"), false),
                 velmora::native::Error);
}

TEST(ShaderDecoderTest, PairsNeedEveryReadVaryingWrittenAndAtMostSixteenSamplings) {
    // Both programs decode without error by themselves; the missing v2 shows up when they are
    // paired.
    const auto vertex = ShaderDecoder::decode(bytesOf("vertex", "mov op, va0\nmov v0, va0"), false);
    const auto readsV2 = ShaderDecoder::decode(bytesOf("fragment", "mov oc, v2"), true);
    try {
        ShaderTranslator::translate(vertex, readsV2);
        ADD_FAILURE() << "accepted";
    } catch (const velmora::native::Error& e) {
        EXPECT_NE(e.message().find("reads v2, which the vertex program never writes"),
                  std::string::npos)
            << e.message();
    }
    // Each sampler register with each set of options takes a texture unit.
    std::vector<std::string> lines;
    // 2 filters, 4 wraps and 3 mip modes make 24 different option sets on the one register fs0,
    // enough for the 17 needed below.
    for (const char* filter : {"nearest", "linear"}) {
        for (const char* wrap : {"clamp", "repeat", "clamp_u_repeat_v", "repeat_u_clamp_v"}) {
            for (const char* mip : {"mipnone", "mipnearest", "miplinear"}) {
                lines.push_back(std::string("tex ft0, v0, fs0 <2d,") + filter + "," + wrap + "," +
                                mip + ">\n");
            }
        }
    }
    // Joins the first count samplings into one program; they overwrite ft0 in turn, and the
    // closing mov gives the colour output the decoder asks for.
    auto program = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += lines[i];
        return ShaderDecoder::decode(bytesOf("fragment", text + "mov oc, ft0"), true);
    };
    // Sixteen sets on one register must become sixteen samplers, since a sampler is told apart by
    // its options as well as its number.
    EXPECT_EQ(ShaderTranslator::translate(vertex, program(16)).samplers.size(), 16u);
    // Decoded outside the expectation below, so that a throw there can come from the translator
    // alone.
    const auto seventeen = program(17);
    EXPECT_THROW(ShaderTranslator::translate(vertex, seventeen), velmora::native::Error);
}

}  // namespace
