// One instruction kind of the shader assembler: mnemonic, operand count, the
// opcode number written into the bytecode and its OP_* flags. Read-only.
//
//   velmora::shaders::OpCode tex("tex", 3, 0x28, 0x28);
//   tex.toString() == "[OpCode name=\"tex\", numRegister=3, emitCode=40, flags=40]";
#pragma once

#include <cstdint>
#include <string>

#include "velmora/native/Object.h"

namespace velmora::shaders {

class OpCode : public native::Object {
public:
    OpCode(std::string name, std::uint32_t numRegister, std::uint32_t emitCode,
           std::uint32_t flags);

    std::string qualifiedClassName() const override { return "velmora.shaders::OpCode"; }

    std::uint32_t emitCode() const { return _emitCode; }
    std::uint32_t flags() const { return _flags; }
    const std::string& name() const { return _name; }
    // Operands written on the line: the destination, if any, plus the sources.
    std::uint32_t numRegister() const { return _numRegister; }

    std::string toString() const override;

private:
    std::uint32_t _emitCode;
    std::uint32_t _flags;
    std::string _name;
    std::uint32_t _numRegister;
};

}  // namespace velmora::shaders
