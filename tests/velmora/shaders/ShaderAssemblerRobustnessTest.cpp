// Hostile and random input: every call ends in a well-formed result or a
// reported error, never a crash, and long input is handled in linear time
// (the benchmark shows the growth).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "velmora/native/Log.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/shaders/ShaderAssembler.h"

namespace {

using velmora::shaders::ShaderAssembler;

// 1,048,576 bytes; the operand counts expected in the long-input table follow from this number.
constexpr std::size_t MEGABYTE = 1 << 20;

// A result is either a whole program (header and 24-byte tokens, error empty)
// or empty with an error that names its line.
void expectWellFormed(const ShaderAssembler& assembler, const std::string& mode,
                      std::uint32_t version) {
    const auto& bytes = *assembler.bytecode();
    if (!assembler.error().empty()) {
        EXPECT_EQ(bytes.length(), 0u);
        EXPECT_NE(assembler.error().find("\n  at line "), std::string::npos);
        return;
    }
    // Fatal, because the lines below subtract 7 from the length and read bytes 0 to 6.
    ASSERT_GE(bytes.length(), 7u);
    EXPECT_EQ((bytes.length() - 7) % 24, 0u);
    EXPECT_LE(bytes.length(), 7u + 24u * 2048u);
    EXPECT_EQ(bytes.at(0), 0xA0);
    // The version is stored lowest byte first. The top byte is widened to unsigned before the
    // shift, so a value of 0x80 or more does not move into the sign bit of an int.
    EXPECT_EQ(bytes.at(1) | bytes.at(2) << 8 | bytes.at(3) << 16 | std::uint32_t{bytes.at(4)} << 24,
              version);
    EXPECT_EQ(bytes.at(5), 0xA1);
    // Every mode other than "fragment" counts as a vertex program here, the made-up "pixel"
    // included.
    EXPECT_EQ(bytes.at(6), mode == "fragment" ? 1 : 0);
}

// Appends whole pieces until the length is at least the one asked for, so the result may overshoot
// by less than one piece. The reserve allows for that. The piece must not be empty, or the loop
// would not end.
std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

TEST(ShaderAssemblerRobustnessTest, MutatedProgramsAndRandomBytes) {
    const std::vector<std::string> seeds = {
        "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n",
        "tex ft1,  v1, fs0 <2d,repeat,dxt5,linear,miplinear> \nmul  oc, ft1,  v0       \n",
        "mov vt0, vc[va0.x+4]\nadd ft2.xy, ft3.zw, fc5.x\nkil ft0.x\nels\n",
        "ife ft0.x, fc1.y\ntex ft0, v0, fs0 <-0.5, centroid>\neif // end\n",
    };
    const std::string alphabet = "vofcatsdipVOFC0123456789.xyzwXYZW[]+-<>, /\n\r\t\f\v_#";
    const std::string modes[] = {"vertex", "fragment", "pixel"};
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(20240611);
    // Gives a number from 0 to n - 1. n must be at least 1, since 0 - 1 would wrap to the largest
    // value.
    auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };

    ShaderAssembler assembler;
    ShaderAssembler debugging(true);
    debugging.verbose = true;
    velmora::native::LogCapture log;
    for (int round = 0; round < 20000; ++round) {
        std::string source;
        // One round in four uses up to 399 random bytes, possibly none; the others make one to six
        // edits to a valid-looking seed, which gets deeper into the parser than noise does.
        if (round % 4 == 3) {
            source.resize(below(400));
            for (char& c : source)
                c = static_cast<char>(below(256));
        } else {
            source = seeds[below(seeds.size())];
            for (std::size_t edits = 1 + below(6); edits > 0; --edits) {
                std::size_t at = below(source.size() + 1);
                switch (below(4)) {
                    case 0:
                        source.insert(at, 1, alphabet[below(alphabet.size())]);
                        break;
                    case 1:
                        if (at < source.size()) source.erase(at, 1 + below(4));
                        break;
                    case 2:
                        // The source cannot be empty here: six edits remove at most 24 characters,
                        // and every seed is longer than that.
                        source.insert(at, source.substr(below(source.size()), below(12)));
                        break;
                    default:
                        source.insert(at, 1, static_cast<char>(below(256)));
                        break;
                }
            }
        }
        const std::string& mode = modes[below(3)];
        const auto version = static_cast<std::uint32_t>(below(5));
        // Both assemblers are reused throughout, so state left behind by a failed round would show
        // up in a later one.
        ShaderAssembler& which = round % 10 == 0 ? debugging : assembler;
        which.assemble(mode, source, version, below(2) == 1);
        expectWellFormed(which, mode, version);
        // Keeps the captured lines from piling up over 20,000 rounds.
        log.clear();
    }
}

TEST(ShaderAssemblerRobustnessTest, LongInputs) {
    struct Case {
        const char* what;
        std::string source;
        std::string error;     // the message before its line suffix; "" for success
        std::size_t length;    // of a successful result
        std::size_t warnings;  // bad-line warnings logged
    };
    std::string manyLines;
    // Every fiftieth line is an instruction, 2,000 in all, which stays below the limit of 2,048.
    // The rest are comments and blank lines, which must cost no token and log no warning.
    for (int i = 0; i < 100000; ++i) {
        manyLines += i % 50 == 0 ? "tex ft0, v0, fs0 <linear>\n" : (i % 3 ? "// note\n" : "  \n");
    }
    const std::string mov = "mov oc, v0\n";
    // Counts follow from the piece lengths. "ft1.xyzw, " has 10 bytes, so a megabyte takes 104,858
    // copies, and ft0 makes 104,859 operands. "vc[" has 3 bytes, which gives 349,526. "bad line"
    // with its break has 9 bytes, so 900,000 bytes are 100,000 lines. The register number is far
    // too long for an integer type, and the message must still repeat it in full.
    const Case cases[] = {
        {"100,000 lines", manyLines, "", 7 + 24 * 2000, 0},
        {"100,000 instructions", repeated(mov, 100000 * mov.size()),
         "error: too many opcodes. maximum is 2048.", 0, 0},
        {"100,000 bad lines", repeated("bad line\n", 900000), "", 7, 100000},
        {"a 1 MB line of operands", "mov ft0, " + repeated("ft1.xyzw, ", MEGABYTE),
         "error: wrong number of operands. found 104859 but expected 2.", 0, 0},
        {"a 1 MB register number", "mov ft0, fc" + repeated("9", MEGABYTE),
         "error: register operand 1 (" + repeated("9", MEGABYTE) + ") index exceeds limit of 28.",
         0, 0},
        {"a 1 MB option group", "tex ft0, v0, fs0 <" + repeated("linear,", MEGABYTE) + ">", "",
         7 + 24, 0},
        {"1 MB of blanks ending in x", repeated(" ", MEGABYTE) + "x", "", 7, 0},
        {"1 MB of <", repeated("<", MEGABYTE), "", 7, 1},
        {"1 MB of [ after an operand", "mov ft0, fc" + repeated("[", MEGABYTE), "", 7 + 24, 0},
        {"1 MB of vc[", "mov " + repeated("vc[", MEGABYTE),
         "error: wrong number of operands. found 349526 but expected 2.", 0, 0},
        {"1 MB of digits and dots", "mov ft0, " + repeated("1.", MEGABYTE),
         "error: wrong number of operands. found 1 but expected 2.", 0, 0},
        {"1 MB of line breaks", repeated("\r\n\f\v", MEGABYTE), "", 7, 0},
    };
    ShaderAssembler assembler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velmora::native::LogCapture log;
        assembler.assemble("fragment", c.source);
        expectWellFormed(assembler, "fragment", 1);
        // With no error, find returns npos and substr gives the whole empty string, so one
        // comparison serves success and failure.
        EXPECT_EQ(assembler.error().substr(0, assembler.error().find("\n  at line ")), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(assembler.bytecode()->length(), c.length);
        }
        // A failed assembly logs its error as one entry on top of the warnings.
        EXPECT_EQ(log.entries().size(), c.warnings + (c.error.empty() ? 0 : 1));
    }
}

}  // namespace
