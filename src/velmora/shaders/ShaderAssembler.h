// Turns shader assembly text (one instruction per line) into shader bytecode
// for a vertex or a fragment program. Bad text raises nothing: the first error,
// with its line, is left in `error`, logged, and the result is empty.
//
//   velmora::shaders::ShaderAssembler assembler;
//   auto vertex = assembler.assemble("vertex", "m44 op, va0, vc1\nmov v0, va1");
//   if (!assembler.error().empty()) { /* vertex->length() == 0 */ }
//
// Only a null source throws (TypeError 1009). The opcode, register and sampler
// tables are constant data shared by all assemblers; one assembler's calls must
// not overlap, as each leaves its result in the assembler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "velmora/native/NullableString.h"
#include "velmora/native/Object.h"
#include "velmora/native/display3D/ShaderFormat.h"

namespace velmora::native::display3D {
class Context3D;
class Program3D;
}  // namespace velmora::native::display3D
namespace velmora::native::utils {
class ByteArray;
}  // namespace velmora::native::utils

namespace velmora::shaders {

class ShaderAssembler : public native::Object {
public:
    // With `debugging`, every table lookup and a hex dump of the output are logged.
    explicit ShaderAssembler(bool debugging = false);

    std::string qualifiedClassName() const override { return "velmora.shaders::ShaderAssembler"; }

    // The error text of the last call, "" after a success.
    const std::string& error() const { return _error; }
    // The buffer that the last call returned; null before the first call.
    const std::shared_ptr<native::utils::ByteArray>& bytecode() const { return _bytecode; }

    // Assembles `source` for `mode` "vertex" or "fragment" into a new buffer,
    // which is returned and kept as `bytecode`. `version` goes into the header
    // and selects the register limits and the version-2 opcodes; `ignorelimits`
    // allows index 1024 in every register file.
    std::shared_ptr<native::utils::ByteArray> assemble(const native::NullableString& mode,
                                                       const native::NullableString& source,
                                                       std::uint32_t version = 1,
                                                       bool ignorelimits = false);

    // Assembles both programs with `version` and the limits in force, then
    // creates a program on `ctx3d` and uploads both buffers to it, whatever
    // the assembly reported: the context's upload check refuses an empty or
    // faulty buffer. A null context raises the null-reference error after
    // both assemblies.
    std::shared_ptr<native::display3D::Program3D> assemble2(
        const std::shared_ptr<native::display3D::Context3D>& ctx3d, std::uint32_t version,
        const native::NullableString& vertexsrc, const native::NullableString& fragmentsrc);

    // Logs the emitted fields and the running time of every call.
    bool verbose = false;

private:
    using Format = native::display3D::ShaderFormat;

    static constexpr int MAX_OPCODES = static_cast<int>(Format::MAX_OPCODES);

    static constexpr std::string_view FRAGMENT = "fragment";
    static constexpr std::string_view VERTEX = "vertex";

    static constexpr std::uint32_t SAMPLER_SPECIAL_SHIFT = Format::SAMPLER_SPECIAL_SHIFT;

    static constexpr std::uint32_t REG_FRAG = Format::REG_FRAG;
    static constexpr std::uint32_t REG_VERT = Format::REG_VERT;

    static constexpr std::uint32_t OP_SPECIAL_TEX = Format::OP_SPECIAL_TEX;
    static constexpr std::uint32_t OP_FRAG_ONLY = Format::OP_FRAG_ONLY;
    static constexpr std::uint32_t OP_VERT_ONLY = Format::OP_VERT_ONLY;
    static constexpr std::uint32_t OP_NO_DEST = Format::OP_NO_DEST;
    static constexpr std::uint32_t OP_VERSION2 = Format::OP_VERSION2;

    // The range of every register file under `ignorelimits`.
    static constexpr std::uint32_t IGNORED_LIMIT_RANGE = 1024;

    struct Run;      // the working state of one assemble call
    struct Operand;  // one operand as read from its text

    void assembleLine(Run& run, std::string_view line);
    void parseOperand(const Run& run, const Format::Opcode& opCode, std::uint32_t position,
                      std::string_view text, Operand& operand) const;
    bool checkOperand(const Run& run, const Operand& operand);
    void encodeOperand(Run& run, const Operand& operand, std::uint32_t& budget);
    void emitSampler(Run& run, std::uint32_t registerNumber);
    void fail(std::string message) { _error = std::move(message); }
    void traceHexDump() const;

    std::shared_ptr<native::utils::ByteArray> _bytecode;
    std::string _error;
    bool debugEnabled;
};

}  // namespace velmora::shaders
