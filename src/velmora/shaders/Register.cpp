/*
 * Keeps one register file's values as given and prints them; the assembler's logs build a
 * temporary one with the range in force for the call, which can differ from the table's.
 */
#include "velmora/shaders/Register.h"

#include <utility>

namespace velmora::shaders {

Register::Register(std::string name, std::string longName, std::uint32_t emitCode,
                   std::uint32_t range, std::uint32_t flags)
    : _emitCode(emitCode),
      _name(std::move(name)),
      _longName(std::move(longName)),
      _flags(flags),
      _range(range) {}

std::string Register::toString() const {
    return "[Register name=\"" + _name + "\", longName=\"" + _longName +
           "\", emitCode=" + std::to_string(_emitCode) + ", range=" + std::to_string(_range) +
           ", flags=" + std::to_string(_flags) + "]";
}

}  // namespace velmora::shaders
