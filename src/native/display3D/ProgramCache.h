// The linked GL programs of one GPU context, one per pair of vertex and
// fragment bytecode: an upload checks the pair completely (ShaderDecoder),
// translates it (ShaderTranslator) and links it once; a second upload of the
// same pair gets the same program.
//
//   auto linked = cache.link(device, gl, vertexBytes, fragmentBytes);   // native::Error if refused
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

namespace native::display3D {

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

private:
    std::unordered_map<std::string, std::shared_ptr<GlProgram>> mPrograms;
    std::string mKey;
};

}  // namespace native::display3D
