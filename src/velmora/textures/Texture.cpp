#include "velmora/textures/Texture.h"

namespace velmora::textures {

Texture::~Texture() = default;

void Texture::adjustVertexData(utils::VertexData&, std::int32_t, std::int32_t) {}

void Texture::adjustTexCoords(std::vector<double>&, std::int32_t, std::int32_t, std::int32_t) {}

}  // namespace velmora::textures
