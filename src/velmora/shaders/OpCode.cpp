/*
 * Keeps an opcode's values as given, with no checks, and prints them for the logs; the name is
 * quoted but not escaped, and the numbers are decimal.
 */
#include "velmora/shaders/OpCode.h"

#include <utility>

namespace velmora::shaders {

OpCode::OpCode(std::string name, std::uint32_t numRegister, std::uint32_t emitCode,
               std::uint32_t flags)
    : _emitCode(emitCode), _flags(flags), _name(std::move(name)), _numRegister(numRegister) {}

std::string OpCode::toString() const {
    return "[OpCode name=\"" + _name + "\", numRegister=" + std::to_string(_numRegister) +
           ", emitCode=" + std::to_string(_emitCode) + ", flags=" + std::to_string(_flags) + "]";
}

}  // namespace velmora::shaders
