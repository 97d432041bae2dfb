/*
 * Keeps one sampler option's values unchecked and prints them, the flag in quotes like the name,
 * the mask bare.
 */
#include "velmora/shaders/Sampler.h"

#include <utility>

namespace velmora::shaders {

Sampler::Sampler(std::string name, std::uint32_t flag, std::uint32_t mask)
    : _flag(flag), _mask(mask), _name(std::move(name)) {}

std::string Sampler::toString() const {
    return "[Sampler name=\"" + _name + "\", flag=\"" + std::to_string(_flag) +
           "\", mask=" + std::to_string(_mask) + "]";
}

}  // namespace velmora::shaders
