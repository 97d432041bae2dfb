// Helpers for the GPU tests: shader text assembled by the framework's
// assembler, small contexts, meshes, and the back buffer read as drawn
// (RGBA, colours multiplied by alpha, row 0 at the top).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/IndexBuffer3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/display3D/VertexBuffer3D.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/shaders/ShaderAssembler.h"

namespace gpu_test {

using velmora::native::display3D::Context3D;

inline std::shared_ptr<velmora::native::utils::ByteArray> assemble(const std::string& mode,
                                                                   const std::string& source) {
    velmora::shaders::ShaderAssembler assembler;
    auto bytes = assembler.assemble(mode, source);
    EXPECT_EQ(assembler.error(), "") << source;
    return bytes;
}

inline std::shared_ptr<velmora::native::display3D::Program3D> program(Context3D& context,
                                                                      const std::string& vertex,
                                                                      const std::string& fragment) {
    auto result = context.createProgram();
    result->upload(assemble("vertex", vertex), assemble("fragment", fragment));
    return result;
}

// A context with a back buffer of width x height, depth and stencil included.
inline std::shared_ptr<Context3D> newContext(int width = 16, int height = 16) {
    auto context = Context3D::create("baseline");
    context->configureBackBuffer(width, height, 0, true, false);
    return context;
}

struct Mesh {
    std::shared_ptr<velmora::native::display3D::VertexBuffer3D> vertices;
    std::shared_ptr<velmora::native::display3D::IndexBuffer3D> indices;
};

inline Mesh mesh(Context3D& context, const std::vector<double>& data, int valuesPerVertex,
                 const std::vector<std::uint32_t>& indices) {
    Mesh m;
    const int count = static_cast<int>(data.size()) / valuesPerVertex;
    m.vertices = context.createVertexBuffer(count, valuesPerVertex);
    m.vertices->uploadFromVector(data, 0, count);
    m.indices = context.createIndexBuffer(static_cast<int>(indices.size()));
    m.indices->uploadFromVector(indices, 0, static_cast<int>(indices.size()));
    return m;
}

// The clip rectangle (-1, 1) to (1, -1) as top-left, top-right, bottom-left,
// bottom-right: x, y, u, v per vertex; triangles 0 1 2 and 1 3 2.
inline Mesh fullQuad(Context3D& context) {
    return mesh(context, {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1}, 4,
                {0, 1, 2, 1, 3, 2});
}

// Draws clip-space rectangles in one colour: va0 the corners, fc0 the colour.
class Painter {
public:
    explicit Painter(Context3D& context)
        : mContext(context), mProgram(program(context, "mov op, va0", "mov oc, fc0")) {}

    // Corners in clip space: left, top, right, bottom.
    void fill(double left, double top, double right, double bottom,
              const std::vector<double>& rgba) {
        Mesh quad = mesh(mContext, {left, top, right, top, left, bottom, right, bottom}, 2,
                         {0, 1, 2, 1, 3, 2});
        mContext.setProgram(mProgram);
        mContext.setProgramConstantsFromVector("fragment", 0, rgba);
        mContext.setVertexBufferAt(0, quad.vertices, 0, "float2");
        mContext.drawTriangles(quad.indices);
    }
    void fillAll(const std::vector<double>& rgba) { fill(-1, 1, 1, -1, rgba); }

private:
    Context3D& mContext;
    std::shared_ptr<velmora::native::display3D::Program3D> mProgram;
};

struct Rgba {
    int r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// The back buffer as drawn, through the presenter hook.
class Frame {
public:
    explicit Frame(Context3D& context) {
        context.setPresenter([this](std::span<const std::uint8_t> rgba, int w, int h) {
            mBytes.assign(rgba.begin(), rgba.end());
            mWidth = w;
            mHeight = h;
        });
        context.present();
        context.setPresenter(nullptr);
    }
    Rgba at(int x, int y) const {
        const std::uint8_t* p = mBytes.data() + (static_cast<std::size_t>(y) * mWidth + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

private:
    std::vector<std::uint8_t> mBytes;
    int mWidth = 0;
    int mHeight = 0;
};

// Every channel within `tolerance` of the expected value.
inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected,
                                       int tolerance = 1) {
    const int e[] = {expected.r, expected.g, expected.b, expected.a};
    const int a[] = {actual.r, actual.g, actual.b, actual.a};
    for (int i = 0; i < 4; ++i) {
        if (a[i] < e[i] - tolerance || a[i] > e[i] + tolerance) {
            return ::testing::AssertionFailure() << actual << " is not " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace gpu_test
