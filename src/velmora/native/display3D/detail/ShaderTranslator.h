// Turns a checked vertex and fragment program (ShaderDecoder) into GLSL ES
// 3.00 source. Register files become locals, inputs and uniform arrays: va0
// is attribute location 0, vc and fc are uniform vec4 arrays, and each
// distinct pair of sampler register and sampler options becomes a sampler
// uniform "sK" on texture unit K. Every instruction computes a vec4 and writes the
// components of its write mask. The position leaves in the context's
// orientation: clip y = +1 is row 0 (the top) of every target, and clip z
// from 0 to w is visible.
//
//   auto glsl = native::display3D::ShaderTranslator::translate(vertex, fragment);
//   compile(glsl.vertex); compile(glsl.fragment);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmora/native/display3D/detail/ShaderDecoder.h"

namespace velmora::native::display3D::detail {

class ShaderTranslator {
public:
    ShaderTranslator() = delete;

    // Texture unit K samples the texture of sampler register `index` with
    // these options.
    struct SamplerBinding {
        std::uint32_t index = 0;
        std::uint32_t wrap = 0;
        std::uint32_t mipmap = 0;
        std::uint32_t filter = 0;
    };

    // Texture units that one program may use.
    static constexpr std::uint32_t MAX_SAMPLER_BINDINGS = 16;

    struct Glsl {
        std::string vertex;
        std::string fragment;
        std::vector<SamplerBinding> samplers;
    };

    // The two programs must come from ShaderDecoder. native::Error when the
    // fragment program reads a varying that the vertex program never writes,
    // or uses more than MAX_SAMPLER_BINDINGS sampler bindings.
    static Glsl translate(const ShaderDecoder::Program& vertex,
                          const ShaderDecoder::Program& fragment);
};

}  // namespace velmora::native::display3D::detail
