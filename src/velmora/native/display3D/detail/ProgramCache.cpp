/*
 * Looks a bytecode pair up by its raw bytes and builds a program only on a miss. Decoding,
 * translating, linking and the error check all come before the pair is stored, so a pair that
 * throws on the way leaves no entry behind.
 */
#include "velmora/native/display3D/detail/ProgramCache.h"

#include <algorithm>

#include "velmora/native/display3D/detail/GlProgram.h"
#include "velmora/native/display3D/detail/GlStateCache.h"
#include "velmora/native/display3D/detail/ShaderDecoder.h"
#include "velmora/native/display3D/detail/ShaderTranslator.h"

namespace velmora::native::display3D::detail {

std::shared_ptr<GlProgram> ProgramCache::link(const std::shared_ptr<GpuDevice>& device,
                                              GlStateCache& gl,
                                              std::span<const std::uint8_t> vertex,
                                              std::span<const std::uint8_t> fragment) {
    // The key: the vertex program's length, then both programs.
    const auto length = static_cast<std::uint32_t>(vertex.size());
    // Without the length, vertex bytes AB with fragment C would share a key with A and BC.
    mKey.assign(reinterpret_cast<const char*>(&length), sizeof length);
    mKey.append(reinterpret_cast<const char*>(vertex.data()), vertex.size());
    mKey.append(reinterpret_cast<const char*>(fragment.data()), fragment.size());
    const auto found = mPrograms.find(mKey);
    if (found != mPrograms.end()) return found->second;
    const ShaderDecoder::Program vertexProgram = ShaderDecoder::decode(vertex, false);
    const ShaderDecoder::Program fragmentProgram = ShaderDecoder::decode(fragment, true);
    const ShaderTranslator::Glsl glsl = ShaderTranslator::translate(vertexProgram, fragmentProgram);
    // Linking makes the new program current to set its sampler units.
    gl.forgetProgram();
    auto linked = std::make_shared<GlProgram>(device, glsl, vertexProgram, fragmentProgram);
    gl.checkError("Program3D.upload");
    // A use count of 1 means that only the map holds the program. The sweep runs before the new
    // entry goes in; if 40 programs survive, the next comes at 80, if 10 do, at 64.
    if (mPrograms.size() >= mSweepAt) {
        std::erase_if(mPrograms, [](const auto& entry) { return entry.second.use_count() == 1; });
        mSweepAt = std::max(SWEEP_SIZE, 2 * mPrograms.size());
    }
    mPrograms.emplace(mKey, linked);
    return linked;
}

}  // namespace velmora::native::display3D::detail
