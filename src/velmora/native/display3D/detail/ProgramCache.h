// The linked GL programs of one GPU context, one per pair of vertex and
// fragment bytecode: an upload checks the pair completely (ShaderDecoder),
// translates it (ShaderTranslator) and links it once; a second upload of the
// same pair gets the same program. A program that no Program3D holds any
// more stays for the next upload of its pair, as long as the cache is small:
// when it has grown past SWEEP_SIZE (and then past twice what the last sweep
// left), such programs are dropped, so uploads of ever new pairs cannot grow
// it without bound.
//
//   auto linked = cache.link(device, gl, vertexBytes, fragmentBytes);   // native::Error if refused
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

namespace velmora::native::display3D::detail {

class GlProgram;
class GlStateCache;
class GpuDevice;

class ProgramCache {
public:
    // On the device's current GL context.
    std::shared_ptr<GlProgram> link(const std::shared_ptr<GpuDevice>& device, GlStateCache& gl,
                                    std::span<const std::uint8_t> vertex,
                                    std::span<const std::uint8_t> fragment);
    void clear() { mPrograms.clear(); }

    static constexpr std::size_t SWEEP_SIZE = 64;

private:
    std::unordered_map<std::string, std::shared_ptr<GlProgram>> mPrograms;
    std::size_t mSweepAt = SWEEP_SIZE;
    std::string mKey;
};

}  // namespace velmora::native::display3D::detail
