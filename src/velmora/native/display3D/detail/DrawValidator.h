// Every check of the GPU context's draws, uploads and arguments, with the
// exact error of each refusal, and no GL in it: the context and its
// resources run these checks before any GL call, so a refused call changes
// nothing, and they can be tested without a GPU.
//
//   DrawValidator::checkOwn(buffer->link().state(), device, "VertexBuffer3D");
//   const std::int32_t indices = DrawValidator::checkDraw(draw);   // or throws
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "velmora/native/display3D/Context3DProgramType.h"
#include "velmora/native/display3D/Context3DTextureFormat.h"
#include "velmora/native/display3D/Context3DVertexBufferFormat.h"
#include "velmora/native/display3D/ShaderFormat.h"
#include "velmora/native/display3D/detail/ResourceState.h"

namespace velmora::native::geom {
class Rectangle;
}

namespace velmora::native::display3D::detail {

class IndexList;

class DrawValidator {
public:
    DrawValidator() = delete;

    // A vertex buffer bound to an attribute register.
    struct Attribute {
        const ResourceState* buffer = nullptr;  // null: nothing bound
        std::int32_t numVertices = 0;
    };

    // Everything a draw call reads. Spans hold one entry per register.
    struct Draw {
        const void* owner = nullptr;  // the drawing context's device
        bool hasBackBuffer = false;
        const ResourceState* target = nullptr;  // null: the back buffer
        const ResourceState* indexBuffer = nullptr;
        const IndexList* indices = nullptr;
        std::int32_t firstIndex = 0;
        std::int32_t numTriangles = -1;
        const ResourceState* program = nullptr;  // null: no program set
        bool uploaded = false;
        std::uint32_t attributesRead = 0;  // bit n: va<n>
        std::uint32_t samplersUsed = 0;    // bit n: fs<n>
        std::span<const Attribute> attributes;
        std::span<const ResourceState* const> textures;
    };

    // --- Resources --------------------------------------------------------------
    // "The <what> has been disposed."
    static void checkNotDisposed(const ResourceState& resource, const char* what);
    // Not disposed, and made by the context whose device is `owner`.
    static void checkOwn(const ResourceState& resource, const void* owner, const char* what);

    // --- Targets and frames -----------------------------------------------------
    static void checkBackBufferSize(std::int32_t width, std::int32_t height, std::int32_t maxSize);
    // The back buffer exists (configureBackBuffer ran).
    static void checkBackBuffer(const char* operation, bool hasBackBuffer);
    // The current target exists: the back buffer, or a texture not disposed.
    static void checkTarget(const char* operation, bool hasBackBuffer,
                            const ResourceState* texture);
    static void checkRenderSurface(std::int32_t surfaceSelector, std::int32_t colorOutputIndex);
    static void checkScissor(const geom::Rectangle& rectangle);

    // --- Registers and constants ------------------------------------------------
    static void checkAttributeRegister(std::int32_t index);
    static void checkAttributeOffset(VertexBufferFormat format, std::int32_t offset,
                                     std::int32_t data32PerVertex);
    static void checkSamplerRegister(std::int32_t index);
    // The registers that a vector of `values` numbers fills from `first`:
    // numRegisters, or every whole register of the vector for -1.
    static std::int32_t constantRegisters(ProgramType type, std::int32_t first,
                                          std::int32_t numRegisters, std::size_t values);
    static void checkMatrixRegisters(ProgramType type, std::int32_t first);

    // --- Buffers, textures and uploads --------------------------------------------
    static void checkVertexBufferSize(std::int32_t numVertices, std::int32_t data32PerVertex);
    static void checkIndexBufferSize(std::int32_t numIndices);
    static void checkTextureSize(std::int32_t width, std::int32_t height, std::int32_t maxSize);
    static void checkStreamingLevels(std::int32_t streamingLevels);
    static void checkRectangleTextureFormat(std::string_view format);
    static void checkRectangleTextureSize(std::int32_t width, std::int32_t height,
                                          std::int32_t maxSize);
    static void checkVertexUpload(std::int32_t startVertex, std::int32_t numVertices,
                                  std::int32_t bufferVertices, std::int32_t data32PerVertex,
                                  std::size_t values);
    static void checkIndexUpload(std::int32_t startOffset, std::int32_t count,
                                 std::int32_t bufferIndices, std::size_t values);
    static void checkMipLevel(std::uint32_t level, std::int32_t levels);
    static void checkBitmapCoversLevel(std::int32_t bitmapWidth, std::int32_t bitmapHeight,
                                       std::uint32_t level, std::int32_t levelWidth,
                                       std::int32_t levelHeight);
    static void checkCompressedFits(TextureFormat dataFormat, std::int32_t dataWidth,
                                    std::int32_t dataHeight, TextureFormat format,
                                    std::int32_t width, std::int32_t height);

    // --- Draws ------------------------------------------------------------------
    // The number of indices to draw (3 per triangle, possibly 0), or the
    // refusal: target, index buffer, program, index range, then each
    // attribute the program reads and each sampler it uses.
    static std::int32_t checkDraw(const Draw& draw);
};

// What a context's draw checks read of its bindings, one entry per register,
// kept beside the bindings themselves.
struct BindingChecks {
    std::array<DrawValidator::Attribute, ShaderFormat::ATTRIBUTES> attributes{};
    std::array<const ResourceState*, ShaderFormat::SAMPLERS> textures{};
};

}  // namespace velmora::native::display3D::detail
