// Shader assembly throughput (bytes and lines per second) on a large generated
// program and on the framework's own shader texts, plus the growth of the
// per-line matchers: one 1 MB line against 1 MB of short lines, and lines of
// 64 KB to 4 MB whose time must grow linearly (BigO O(N)).
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "velmora/native/Log.h"
#include "velmora/shaders/ShaderAssembler.h"

namespace {

using velmora::shaders::ShaderAssembler;

struct Program {
    const char* mode;
    std::string source;
};

std::size_t countLines(const std::string& text) {
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// With `mustAssemble`, a program that fails stops the benchmark instead of
// timing the error path.
void run(benchmark::State& state, const std::vector<Program>& programs, bool mustAssemble = false) {
    ShaderAssembler assembler;
    velmora::native::LogCapture log;  // keeps warnings of deliberately bad lines off the console
    std::size_t bytes = 0, lines = 0;
    for (const Program& p : programs) {
        bytes += p.source.size();
        lines += countLines(p.source);
        if (!mustAssemble) continue;
        assembler.assemble(p.mode, p.source);
        if (!assembler.error().empty()) {
            state.SkipWithError(assembler.error().c_str());
            return;
        }
    }
    for (auto _ : state) {
        for (const Program& p : programs)
            benchmark::DoNotOptimize(assembler.assemble(p.mode, p.source));
        log.clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations() * lines),
                                                 benchmark::Counter::kIsRate);
}

// 2048 instructions of every kind the framework writes, with comments and blanks between.
std::vector<Program> largeProgram() {
    const char* fragmentLines[] = {
        "tex ft1,  v1, fs0 <2d,repeat,dxt5,linear,miplinear> \n",
        "mul  oc, ft1,  v0       \n",
        "add ft2.xy, ft3.zw, fc5.x // scaled\n",
        "dp4 ft0.x, ft1, fc[3]\n",
        "m44 ft4, ft1, fc10\n",
        "   \n",
        "kil ft0.x\n",
    };
    const char* vertexLines[] = {
        "m44 op, va0, vc1 \n",          "mul v0, va1, vc0 \n", "mov vt0, vc[va0.x+4].xyzw\n",
        "// the texture coordinates\n", "mov v1, va2      \n",
    };
    // Whole rounds of the lines would pass 2048 and fail; stop at the 2048th instruction.
    Program fragment{"fragment", ""}, vertex{"vertex", ""};
    for (std::size_t i = 0, n = 0; n < 2048; ++i) {
        const char* line = fragmentLines[i % std::size(fragmentLines)];
        fragment.source += line;
        n += line[0] != ' ';
    }
    for (std::size_t i = 0, n = 0; n < 2048; ++i) {
        const char* line = vertexLines[i % std::size(vertexLines)];
        vertex.source += line;
        n += line[0] != '/';
    }
    return {vertex, fragment};
}

// The quad batch programs for every option text of the texture lookup flags,
// and the fragment filter's standard programs.
std::vector<Program> frameworkPrograms() {
    const std::string position = "m44 op, va0, vc1 \n", colour = "mul v0, va1, vc0 \n",
                      texCoords = "mov v1, va2      \n";
    std::vector<Program> programs = {
        {"vertex", position + colour},
        {"vertex", position + colour + texCoords},
        {"vertex", position + texCoords},
        {"fragment", "mov oc, v0       \n"},
        {"vertex", "m44 op, va0, vc0 \nmov v0, va1      \n"},
        {"fragment", "tex oc, v0, fs0 <2d, clamp, linear, mipnone>"},
    };
    for (const char* format : {"", "dxt1,", "dxt5,"}) {
        for (const char* wrap : {"clamp,", "repeat,"}) {
            for (const char* filterMip :
                 {"nearest,mipnearest", "nearest,mipnone", "linear,mipnearest", "linear,mipnone",
                  "linear,miplinear"}) {
                std::string options = std::string("<2d,") + wrap + format + filterMip + ">";
                programs.push_back(
                    {"fragment", "tex ft1,  v1, fs0 " + options + " \nmul  oc, ft1,  v0       \n"});
                programs.push_back({"fragment", "tex  oc,  v1, fs0 " + options + " \n"});
            }
        }
    }
    return programs;
}

std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes)
        out += piece;
    return out;
}

void BM_LargeGeneratedProgram(benchmark::State& state) {
    run(state, largeProgram(), true);
}
BENCHMARK(BM_LargeGeneratedProgram);

void BM_FrameworkPrograms(benchmark::State& state) {
    run(state, frameworkPrograms(), true);
}
BENCHMARK(BM_FrameworkPrograms);

// The same option text once as one 1 MB line and once as 1 MB of short lines.
constexpr std::size_t MEGABYTE = 1 << 20;
void BM_OneMegabyteLine(benchmark::State& state) {
    run(state, {{"fragment", "<" + repeated("linear, repeat, ", MEGABYTE) + ">"}});
}
BENCHMARK(BM_OneMegabyteLine);

void BM_OneMegabyteOfShortLines(benchmark::State& state) {
    run(state, {{"fragment", repeated("<linear, repeat>\n", MEGABYTE)}});
}
BENCHMARK(BM_OneMegabyteOfShortLines);

// Hostile single lines of growing length; each must scale as O(N).
std::string hostileLine(int shape, std::size_t bytes) {
    switch (shape) {
        case 0:
            return "mov ft0, " + repeated("ft1.xyzw, ", bytes);
        case 1:
            return repeated(" ", bytes) + "x";
        case 2:
            return repeated("<", bytes);
        case 3:
            return "mov ft0, fc" + repeated("9", bytes);
        default:
            return "mov " + repeated("vc[va0.x+1", bytes);
    }
}

void BM_HostileLine(benchmark::State& state, int shape) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    run(state, {{"fragment", hostileLine(shape, bytes)}});
    state.SetComplexityN(state.range(0));
}
#define HOSTILE_LINE(name, shape)                  \
    BENCHMARK_CAPTURE(BM_HostileLine, name, shape) \
        ->RangeMultiplier(4)                       \
        ->Range(64 << 10, 4 << 20)                 \
        ->Complexity(benchmark::oN)
HOSTILE_LINE(operands, 0);
HOSTILE_LINE(blanks_then_x, 1);
HOSTILE_LINE(opening_angles, 2);
HOSTILE_LINE(register_digits, 3);
HOSTILE_LINE(unclosed_relative, 4);

}  // namespace

BENCHMARK_MAIN();
