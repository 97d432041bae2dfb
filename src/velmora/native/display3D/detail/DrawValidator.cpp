/*
 * Checks the arguments and state of GPU calls and throws a native error that names the offending
 * values. Sizes, formats and surfaces that cannot be accepted raise ArgumentError, positions and
 * counts out of range or too few values raise RangeError, and resources that are disposed, foreign
 * or not set raise IllegalOperationError. Nothing passed in is changed, so a caller that checks
 * first can refuse a call without side effects. Two functions also settle a count for the caller,
 * replacing -1 by what the data holds: constantRegisters returns registers and checkDraw returns
 * indices.
 */
#include "velmora/native/display3D/detail/DrawValidator.h"

#include <bit>
#include <cmath>
#include <string>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display3D/ShaderFormat.h"
#include "velmora/native/display3D/detail/IndexList.h"
#include "velmora/native/geom/Rectangle.h"

namespace velmora::native::display3D::detail {

namespace {

std::string size(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The result counts registers, not values; a register holds four values.
std::int32_t constantFile(ProgramType type) {
    return static_cast<std::int32_t>(type == ProgramType::VERTEX
                                         ? ShaderFormat::VERTEX_CONSTANTS
                                         : ShaderFormat::FRAGMENT_CONSTANTS);
}

// needed must not be negative, because the cast would turn it into a huge number. The callers rule
// that out before they get here. Surplus values are accepted.
void checkValues(std::size_t values, std::int64_t needed, const char* what) {
    if (values < static_cast<std::uint64_t>(needed)) {
        throw RangeError("The vector holds " + std::to_string(values) + " " + what + "; " +
                         std::to_string(needed) + " are needed");
    }
}

// [first, first + count) within [0, size): "<What> first to last do not fit a
// buffer of size <what>".
void checkSpan(std::int32_t first, std::int32_t count, std::int32_t size, const char* What,
               const char* what) {
    // Written with size - first because first + count could overflow; the earlier tests keep the
    // subtraction within 0 to size. In a buffer of 10, first 8 with count 2 fits and count 3 does
    // not, while first 10 with count 0 passes as an empty span.
    if (first < 0 || count < 0 || first > size || count > size - first) {
        throw RangeError(std::string(What) + " " + std::to_string(first) + " to " +
                         std::to_string(std::int64_t{first} + count - 1) +
                         " do not fit a buffer of " + std::to_string(size) + " " + what);
    }
}

}  // namespace

// --- Resources ----------------------------------------------------------------------------

void DrawValidator::checkNotDisposed(const ResourceState& resource, const char* what) {
    if (resource.disposed) {
        throw IllegalOperationError(std::string("The ") + what + " has been disposed.");
    }
}

void DrawValidator::checkOwn(const ResourceState& resource, const void* owner, const char* what) {
    // Disposal is tested first, so a disposed resource of another context is reported as disposed.
    // Ownership is then plain pointer identity: ContextLink records its device's address as the
    // owner, the same address that ContextCore::owner() returns.
    checkNotDisposed(resource, what);
    if (resource.owner != owner) {
        throw IllegalOperationError(std::string("The ") + what + " belongs to another Context3D.");
    }
}

// --- Targets and frames -------------------------------------------------------------------

void DrawValidator::checkBackBufferSize(std::int32_t width, std::int32_t height,
                                        std::int32_t maxSize) {
    if (width < 1 || height < 1 || width > maxSize || height > maxSize) {
        throw ArgumentError("Invalid back buffer size " + size(width, height) +
                            "; each side must be 1 to " + std::to_string(maxSize));
    }
}

void DrawValidator::checkBackBuffer(const char* operation, bool hasBackBuffer) {
    if (!hasBackBuffer) {
        throw IllegalOperationError(std::string(operation) +
                                    " needs a back buffer: call configureBackBuffer first");
    }
}

void DrawValidator::checkTarget(const char* operation, bool hasBackBuffer,
                                const ResourceState* texture) {
    // A null texture stands for the back buffer, which must then have been configured.
    if (texture == nullptr) {
        checkBackBuffer(operation, hasBackBuffer);
    } else if (texture->disposed) {
        throw IllegalOperationError(std::string(operation) +
                                    ": the render target texture has been disposed");
    }
}

void DrawValidator::checkRenderSurface(std::int32_t surfaceSelector,
                                       std::int32_t colorOutputIndex) {
    if (surfaceSelector != 0 || colorOutputIndex != 0) {
        throw ArgumentError("A texture has one surface and one colour output: both must be 0");
    }
}

// Only NaN is refused; negative and infinite values pass unless their sum is NaN. Width and height
// need no test of their own, since a NaN in either makes the far edge NaN.
void DrawValidator::checkScissor(const geom::Rectangle& r) {
    // The far edges count too: infinite sides of opposite signs add up to NaN.
    if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.x + r.width) ||
        std::isnan(r.y + r.height)) {
        throw ArgumentError("Invalid scissor rectangle: " + r.toString());
    }
}

// --- Registers and constants ----------------------------------------------------------------

void DrawValidator::checkAttributeRegister(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(ShaderFormat::ATTRIBUTES)) {
        throw RangeError("Attribute register va" + std::to_string(index) +
                         " does not exist; they are va0 to va" +
                         std::to_string(ShaderFormat::ATTRIBUTES - 1));
    }
}

void DrawValidator::checkAttributeOffset(VertexBufferFormat format, std::int32_t offset,
                                         std::int32_t data32PerVertex) {
    // The whole attribute has to lie inside one vertex: with 8 values per vertex and a format of 3
    // components the last offset is 5. A format with more components than the vertex has values
    // makes the right side negative, so every offset is refused.
    if (offset < 0 || offset > data32PerVertex - Context3DVertexBufferFormat::components(format)) {
        throw RangeError(std::string("A \"") + Context3DVertexBufferFormat::name(format) +
                         "\" attribute at offset " + std::to_string(offset) +
                         " does not fit vertices of " + std::to_string(data32PerVertex) +
                         " values");
    }
}

void DrawValidator::checkSamplerRegister(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(ShaderFormat::SAMPLERS)) {
        throw RangeError("Sampler fs" + std::to_string(index) +
                         " does not exist; they are fs0 to fs" +
                         std::to_string(ShaderFormat::SAMPLERS - 1));
    }
}

std::int32_t DrawValidator::constantRegisters(ProgramType type, std::int32_t first,
                                              std::int32_t numRegisters, std::size_t values) {
    // -1 takes as many whole registers as the vector fills: 10 values give 2 registers and the
    // last 2 values go unused. Any other negative count is refused below.
    const std::int64_t count = numRegisters == -1 ? std::int64_t(values / 4) : numRegisters;
    const std::int32_t registers = constantFile(type);
    // The sum is formed in 64 bits, so a large first or count cannot wrap into the valid range. A
    // count of 0 passes.
    if (count < 0 || first < 0 || first + count > registers) {
        throw RangeError("Constant registers from " + std::to_string(first) + ", " +
                         std::to_string(count) + " of them, do not fit the " +
                         std::to_string(registers) + " registers of a " +
                         Context3DProgramType::name(type) + " program");
    }
    // Matters for an explicit count, where 3 registers need 12 values; a count derived from the
    // vector meets it by construction.
    checkValues(values, count * 4, "values");
    return static_cast<std::int32_t>(count);
}

void DrawValidator::checkMatrixRegisters(ProgramType type, std::int32_t first) {
    const std::int32_t registers = constantFile(type);
    // A matrix fills four registers in a row, so a file of 128 registers would allow starts up to
    // 124. Subtracting from the limit avoids overflow for a large first.
    if (first < 0 || first > registers - 4) {
        throw RangeError("Constant registers " + std::to_string(first) + " to " +
                         std::to_string(std::int64_t{first} + 3) + " do not fit the " +
                         std::to_string(registers) + " registers of a " +
                         Context3DProgramType::name(type) + " program");
    }
}

// --- Buffers, textures and uploads ------------------------------------------------------------

void DrawValidator::checkVertexBufferSize(std::int32_t numVertices, std::int32_t data32PerVertex) {
    constexpr std::int32_t MAX_VERTICES = 1 << 24;
    constexpr std::int32_t MAX_DATA32_PER_VERTEX = 64;
    constexpr std::int64_t MAX_BUFFER_BYTES = std::int64_t{1} << 28;
    // The side limits alone are not enough: 2^24 vertices of 64 values would take 2^32 bytes. With
    // the byte limit of 2^28, that many vertices may have at most 4 values each. The product is
    // formed in 64 bits so that it cannot overflow.
    if (numVertices < 1 || numVertices > MAX_VERTICES || data32PerVertex < 1 ||
        data32PerVertex > MAX_DATA32_PER_VERTEX ||
        std::int64_t{numVertices} * data32PerVertex * 4 > MAX_BUFFER_BYTES) {
        throw ArgumentError("Invalid vertex buffer of " + std::to_string(numVertices) +
                            " vertices with " + std::to_string(data32PerVertex) + " values each");
    }
}

void DrawValidator::checkIndexBufferSize(std::int32_t numIndices) {
    constexpr std::int32_t MAX_INDICES = 1 << 26;
    if (numIndices < 1 || numIndices > MAX_INDICES) {
        throw ArgumentError("Invalid index buffer of " + std::to_string(numIndices) + " indices");
    }
}

void DrawValidator::checkTextureSize(std::int32_t width, std::int32_t height,
                                     std::int32_t maxSize) {
    auto valid = [maxSize](std::int32_t side) {
        // The test for at least 1 has to accompany the bit test, because the lowest 32-bit integer
        // becomes a single set bit when cast to unsigned. Each side is judged alone, so 64 x 16 is
        // valid.
        return side >= 1 && side <= maxSize && std::has_single_bit(std::uint32_t(side));
    };
    if (!valid(width) || !valid(height)) {
        throw ArgumentError("Invalid texture size " + size(width, height) +
                            ": each side must be a power of two from 1 to " +
                            std::to_string(maxSize));
    }
}

void DrawValidator::checkStreamingLevels(std::int32_t streamingLevels) {
    if (streamingLevels != 0) throw ArgumentError("Streaming levels are not supported");
}

void DrawValidator::checkRectangleTextureFormat(std::string_view format) {
    if (format != Context3DTextureFormat::BGRA) {
        throw ArgumentError("Invalid rectangle texture format: \"" + std::string(format) +
                            "\"; rectangle textures take \"bgra\"");
    }
}

void DrawValidator::checkRectangleTextureSize(std::int32_t width, std::int32_t height,
                                              std::int32_t maxSize) {
    // Unlike checkTextureSize, this takes sides that are not powers of two, such as 100 x 30.
    if (width < 1 || height < 1 || width > maxSize || height > maxSize) {
        throw ArgumentError("Invalid texture size " + size(width, height) +
                            ": each side must be 1 to " + std::to_string(maxSize));
    }
}

void DrawValidator::checkVertexUpload(std::int32_t startVertex, std::int32_t numVertices,
                                      std::int32_t bufferVertices, std::int32_t data32PerVertex,
                                      std::size_t values) {
    // The span check comes first because it rejects a negative numVertices, which checkValues
    // cannot handle. Uploading 4 vertices of 8 values then needs at least 32 values; uploading
    // none needs no values.
    checkSpan(startVertex, numVertices, bufferVertices, "Vertices", "vertices");
    checkValues(values, std::int64_t{numVertices} * data32PerVertex, "values");
}

void DrawValidator::checkIndexUpload(std::int32_t startOffset, std::int32_t count,
                                     std::int32_t bufferIndices, std::size_t values) {
    checkSpan(startOffset, count, bufferIndices, "Indices", "indices");
    checkValues(values, count, "indices");
}

void DrawValidator::checkMipLevel(std::uint32_t level, std::int32_t levels) {
    // The level is unsigned, so one comparison covers both ends. levels must not be negative, or
    // the cast would let nearly any level through.
    if (level >= static_cast<std::uint32_t>(levels)) {
        throw RangeError("The texture has no mipmap level " + std::to_string(level) +
                         "; its levels are 0 to " + std::to_string(levels - 1));
    }
}

void DrawValidator::checkBitmapCoversLevel(std::int32_t bitmapWidth, std::int32_t bitmapHeight,
                                           std::uint32_t level, std::int32_t levelWidth,
                                           std::int32_t levelHeight) {
    // A larger bitmap is accepted, but both sides must cover the level: 128 x 8 does not cover 64
    // x 16.
    if (bitmapWidth < levelWidth || bitmapHeight < levelHeight) {
        throw ArgumentError("A bitmap of " + size(bitmapWidth, bitmapHeight) +
                            " is smaller than level " + std::to_string(level) + " of " +
                            size(levelWidth, levelHeight));
    }
}

void DrawValidator::checkCompressedFits(TextureFormat dataFormat, std::int32_t dataWidth,
                                        std::int32_t dataHeight, TextureFormat format,
                                        std::int32_t width, std::int32_t height) {
    // Format and size must match exactly.
    if (dataFormat != format) {
        throw ArgumentError(std::string("Compressed data of the format \"") +
                            Context3DTextureFormat::name(dataFormat) +
                            "\" cannot fill a texture of the format \"" +
                            Context3DTextureFormat::name(format) + "\"");
    }
    if (dataWidth != width || dataHeight != height) {
        throw ArgumentError("Compressed data of " + size(dataWidth, dataHeight) +
                            " cannot fill a texture of " + size(width, height));
    }
}

// --- Draws ----------------------------------------------------------------------------------

std::int32_t DrawValidator::checkDraw(const Draw& d) {
    // The order of these checks is needed: pointers are tested before they are dereferenced, and
    // the index range is settled before the index list is searched for its largest entry.
    checkTarget("drawTriangles", d.hasBackBuffer, d.target);
    if (d.indexBuffer == nullptr) throw TypeError::nullReference();
    checkOwn(*d.indexBuffer, d.owner, "IndexBuffer3D");
    if (d.program == nullptr) {
        throw IllegalOperationError("drawTriangles needs a program: call setProgram first");
    }
    checkNotDisposed(*d.program, "Program3D");
    if (!d.uploaded) throw IllegalOperationError("The Program3D has not been uploaded.");

    const std::int32_t numIndices = d.indices->size();
    // A first index equal to the size is allowed and leaves room for zero triangles. Among
    // negative triangle counts only -1 has a meaning, so anything lower is refused.
    if (d.firstIndex < 0 || d.firstIndex > numIndices || d.numTriangles < -1) {
        throw RangeError("Invalid triangles: first index " + std::to_string(d.firstIndex) + ", " +
                         std::to_string(d.numTriangles) + " triangles");
    }
    // -1 draws every whole triangle from firstIndex on: 20 indices with first index 6 leave 14,
    // which make 4 triangles and leave 2 indices unused.
    const std::int64_t triangles =
        d.numTriangles == -1 ? (numIndices - d.firstIndex) / 3 : d.numTriangles;
    // Computed in 64 bits, as three times a large triangle count would overflow 32. Once this has
    // passed, the narrowing cast below is within range.
    if (d.firstIndex + triangles * 3 > numIndices) {
        throw RangeError(std::to_string(triangles) + " triangles from index " +
                         std::to_string(d.firstIndex) + " need " + std::to_string(triangles * 3) +
                         " indices; the buffer has " + std::to_string(numIndices - d.firstIndex) +
                         " from there");
    }
    const auto count = static_cast<std::int32_t>(triangles * 3);
    // One search serves all attributes, since a buffer that holds the largest index holds the
    // smaller ones too. An empty draw skips the search and uses 0.
    const std::uint32_t largest = count > 0 ? d.indices->largest(d.firstIndex, count) : 0;
    // Only the registers the program reads, lowest first.
    for (std::uint32_t read = d.attributesRead; read != 0; read &= read - 1) {
        // The loop step clears the lowest set bit, so each pass handles one register: the mask
        // 0b1010 visits 1, then 3.
        const auto i = static_cast<std::uint32_t>(std::countr_zero(read));
        // A register beyond the end of the list counts as unset instead of being read out of
        // bounds.
        const Attribute* attribute = i < d.attributes.size() ? &d.attributes[i] : nullptr;
        auto va = [i] { return "va" + std::to_string(i); };
        if (attribute == nullptr || attribute->buffer == nullptr) {
            throw IllegalOperationError("The program reads " + va() +
                                        ", but no vertex buffer is set there");
        }
        if (attribute->buffer->disposed) {
            throw IllegalOperationError("The vertex buffer at " + va() + " has been disposed.");
        }
        // Indices start at 0, so the largest index 3 needs 4 vertices. With no indices to draw,
        // the 0 from above stands for no real index and is not compared.
        if (count > 0 && largest >= static_cast<std::uint32_t>(attribute->numVertices)) {
            throw RangeError("Index " + std::to_string(largest) + " lies beyond the " +
                             std::to_string(attribute->numVertices) +
                             " vertices of the buffer at " + va());
        }
    }
    for (std::uint32_t used = d.samplersUsed; used != 0; used &= used - 1) {
        const auto i = static_cast<std::uint32_t>(std::countr_zero(used));
        const ResourceState* texture = i < d.textures.size() ? d.textures[i] : nullptr;
        // Always throws, which the checks below depend on: were it to return, the null texture
        // would be dereferenced on the next line.
        auto refuse = [i](const char* what) {
            throw IllegalOperationError("The program samples fs" + std::to_string(i) + ", " + what);
        };
        if (texture == nullptr) refuse("but no texture is set there");
        if (texture->disposed) refuse("whose texture has been disposed");
        // Serial numbers are unique to a resource, so equal ones mean the same texture. Sampling a
        // texture while drawing into it is a feedback loop with undefined results in GL. A null
        // target is the back buffer, which needs no such test.
        if (d.target != nullptr && texture->serial == d.target->serial) {
            refuse("whose texture is the current render target");
        }
    }
    // The number of indices, three per triangle, and 0 for an empty draw.
    return count;
}

}  // namespace velmora::native::display3D::detail
