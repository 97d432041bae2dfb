// One sampler option word of the shader assembler: the word puts `mask` into
// the 4-bit field at bit position `flag` of the sampler word. Read-only.
//
//   velmora::shaders::Sampler linear("linear", 28, 1);
//   linear.toString() == "[Sampler name=\"linear\", flag=\"28\", mask=1]";
#pragma once

#include <cstdint>
#include <string>

#include "velmora/native/Object.h"

namespace velmora::shaders {

class Sampler : public native::Object {
public:
    Sampler(std::string name, std::uint32_t flag, std::uint32_t mask);

    std::string qualifiedClassName() const override { return "velmora.shaders::Sampler"; }

    // The field's bit position (shift) in the sampler word.
    std::uint32_t flag() const { return _flag; }
    // The value placed in the field.
    std::uint32_t mask() const { return _mask; }
    const std::string& name() const { return _name; }

    std::string toString() const override;

private:
    std::uint32_t _flag;
    std::uint32_t _mask;
    std::string _name;
};

}  // namespace velmora::shaders
