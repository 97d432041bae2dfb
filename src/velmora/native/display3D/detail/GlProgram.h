// A linked GL program made from a translated vertex and fragment program,
// with what a draw needs of it: the attributes it reads, how many constants
// of each file it uses, and which sampler register each texture unit
// samples with which options. The context caches one per bytecode pair.
//
//   auto linked = std::make_shared<GlProgram>(device, glsl, vertex, fragment);   // throws
//   glUseProgram(linked->glProgram());
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "velmora/native/display3D/detail/ShaderDecoder.h"
#include "velmora/native/display3D/detail/ShaderTranslator.h"

namespace velmora::native::display3D::detail {

class GpuDevice;

class GlProgram {
public:
    // Compiles and links on the current context of `device`; native::Error
    // with the driver's log when that fails.
    GlProgram(std::shared_ptr<GpuDevice> device, const ShaderTranslator::Glsl& glsl,
              const ShaderDecoder::Program& vertex, const ShaderDecoder::Program& fragment);
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();

    unsigned int glProgram() const { return mProgram; }
    std::uint32_t attributesRead() const { return mAttributesRead; }
    std::uint32_t vertexConstants() const { return mVertexConstants; }
    std::uint32_t fragmentConstants() const { return mFragmentConstants; }
    int vertexConstantsLocation() const { return mVertexLocation; }
    int fragmentConstantsLocation() const { return mFragmentLocation; }
    const std::vector<ShaderTranslator::SamplerBinding>& samplers() const { return mSamplers; }
    // Bit n: sampler register fs<n> is sampled.
    std::uint32_t samplersUsed() const { return mSamplersUsed; }

    // The constant versions last uploaded into this program's uniforms.
    std::uint64_t uploadedVertexVersion = 0;
    std::uint64_t uploadedFragmentVersion = 0;

private:
    std::shared_ptr<GpuDevice> mDevice;
    unsigned int mProgram = 0;
    std::uint32_t mAttributesRead;
    std::uint32_t mVertexConstants;
    std::uint32_t mFragmentConstants;
    int mVertexLocation = -1;
    int mFragmentLocation = -1;
    std::vector<ShaderTranslator::SamplerBinding> mSamplers;
    std::uint32_t mSamplersUsed;
};

}  // namespace velmora::native::display3D::detail
