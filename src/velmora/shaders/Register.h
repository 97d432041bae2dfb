// One register file of the shader assembler: its name in assembly text, a
// descriptive name, the register type written into the bytecode, the highest
// index allowed (inclusive) and its REG_* flags. Read-only.
//
//   velmora::shaders::Register vc("vc", "vertex constant", 1, 127, 0x42);
//   vc.toString() ==
//       "[Register name=\"vc\", longName=\"vertex constant\", emitCode=1, range=127, flags=66]";
#pragma once

#include <cstdint>
#include <string>

#include "velmora/native/Object.h"

namespace velmora::shaders {

class Register : public native::Object {
public:
    Register(std::string name, std::string longName, std::uint32_t emitCode, std::uint32_t range,
             std::uint32_t flags);

    std::string qualifiedClassName() const override { return "velmora.shaders::Register"; }

    std::uint32_t emitCode() const { return _emitCode; }
    const std::string& longName() const { return _longName; }
    const std::string& name() const { return _name; }
    std::uint32_t flags() const { return _flags; }
    // The highest index allowed, not the count.
    std::uint32_t range() const { return _range; }

    std::string toString() const override;

private:
    std::uint32_t _emitCode;
    std::string _name;
    std::string _longName;
    std::uint32_t _flags;
    std::uint32_t _range;
};

}  // namespace velmora::shaders
