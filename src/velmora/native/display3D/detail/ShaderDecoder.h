// Reads one shader program in the bytecode format (ShaderFormat.h) and checks
// every field before anything reaches GL: the header, the program type, the
// length, opcodes, register types and version-1 ranges, writable destination
// files, relative addressing, sampler fields and zero padding. The context
// consumes version 1 only. A refused program raises native::Error whose
// message names the program kind, the instruction and the fault.
//
//   auto program = native::display3D::ShaderDecoder::decode(bytes, false);   // a vertex program
//   for (const auto& instruction : program.instructions) { ... }
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::native::display3D::detail {

class ShaderDecoder {
public:
    ShaderDecoder() = delete;

    struct Destination {
        std::uint32_t type = 0;
        std::uint32_t index = 0;
        std::uint32_t mask = 0;
    };

    // A register read; a relative one reads constant [index register's
    // component + offset], where `index` is the index register's number.
    struct Source {
        std::uint32_t type = 0;
        std::uint32_t index = 0;
        std::uint32_t swizzle = 0;
        bool relative = false;
        std::uint32_t indexType = 0;
        std::uint32_t indexComponent = 0;
        std::uint32_t offset = 0;
    };

    struct Sampler {
        std::uint32_t index = 0;
        // The level-of-detail bias in eighths.
        std::int32_t bias = 0;
        std::uint32_t wrap = 0;
        std::uint32_t mipmap = 0;
        std::uint32_t filter = 0;
    };

    struct Instruction {
        std::uint32_t opcode = 0;
        bool hasDestination = false;
        Destination destination;
        Source source1;
        // The second source of three-operand opcodes.
        Source source2;
        bool hasSource2 = false;
        // tex only.
        Sampler sampler;
    };

    struct Program {
        bool fragment = false;
        std::vector<Instruction> instructions;
        // Bit n: attribute n, varying n or sampler n is read (samplers: used).
        std::uint32_t attributesRead = 0;
        std::uint32_t varyingsRead = 0;
        std::uint32_t varyingsWritten = 0;
        std::uint32_t samplersUsed = 0;
        // Registers of the constant file that the program needs uploaded: one
        // past the highest index read, the whole file with relative addressing.
        std::uint32_t constantsUsed = 0;
    };

    // Decodes and checks a program of the expected kind; native::Error for
    // empty, malformed or unsupported bytecode.
    static Program decode(std::span<const std::uint8_t> bytes, bool fragment);

    // Rows that the matrix opcodes read from consecutive registers; 0 for others.
    static std::uint32_t matrixRows(std::uint32_t opcode);
};

}  // namespace velmora::native::display3D::detail
