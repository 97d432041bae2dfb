// The GPU context against a minimal hand-written OpenGL ES path on the same
// device, in the same run:
// - Quads/N: one frame of N textured, tinted quads in one vertex buffer,
//   re-uploaded from doubles every frame and drawn with one call, then
//   finished (Time: the whole frame; CPU: the calling thread's share);
// - Draw/0 and Draw/1: one draw call of one quad, without and with a texture
//   change before it;
// - StateFrame: a frame of one quad that sets blend factors, stencil actions
//   and compare modes by their long names, draws and presents; its counter
//   allocs_per_iter shows that such a frame allocates nothing.
// The context's overhead is the difference between the Context3D and the Raw
// rows of one kind.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/RawGlTarget.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/IndexBuffer3D.h"
#include "velmora/native/display3D/Program3D.h"
#include "velmora/native/display3D/VertexBuffer3D.h"
#include "velmora/native/display3D/detail/GpuDevice.h"
#include "velmora/native/display3D/textures/Texture.h"
#include "velmora/native/geom/Matrix3D.h"
#include "velmora/native/utils/ByteArray.h"
#include "velmora/shaders/ShaderAssembler.h"

namespace {

using velmora::native::display3D::Context3D;

constexpr int TARGET = 512;
constexpr int VALUES = 8;  // x, y, r, g, b, a, u, v

// Quads of 4 x 4 pixels in rows over the target, in the framework's layout.
struct Scene {
    std::vector<double> vertices;
    std::vector<std::uint32_t> indices;

    // Each quad adds four vertices and six indices of its own, so two quads give 64 doubles and 12
    // indices.
    explicit Scene(int quads) {
        vertices.reserve(std::size_t(quads) * 4 * VALUES);
        for (int q = 0; q < quads; ++q) {
            // A row holds 512 / 4 = 128 quads. Quad 130 has q * 4 = 520, so x = 520 % 512 = 8 and
            // y = 520 / 512 * 4 = 4; the integer division must come before the multiplication.
            // After 128 rows, 16,384 quads, y wraps to 0, so larger scenes overlap themselves
            // instead of leaving the target.
            const double x = (q * 4) % TARGET, y = ((q * 4) / TARGET * 4) % TARGET;
            for (auto [dx, dy] : {std::pair{0, 0}, {4, 0}, {0, 4}, {4, 4}}) {
                vertices.insert(vertices.end(), {x + dx, y + dy, 1, 0.5, 1, 1, dx / 4.0, dy / 4.0});
            }
            const auto v = static_cast<std::uint32_t>(q * 4);
            // Corners come as top left, top right, bottom left, bottom right, and v + 1 and v + 2
            // form the shared diagonal. For q = 1 the triangles are 4, 5, 6 and 5, 7, 6.
            indices.insert(indices.end(), {v, v + 1, v + 2, v + 1, v + 3, v + 2});
        }
    }
};

// The stage projection of a TARGET x TARGET stage, rows for m44 (transposed).
const std::vector<double> PROJECTION_ROWS = {
    2.0 / TARGET, 0, 0, -1, 0, -2.0 / TARGET, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};

std::shared_ptr<velmora::native::utils::ByteArray> assemble(const char* mode,
                                                            const std::string& text) {
    velmora::shaders::ShaderAssembler assembler;
    return assembler.assemble(mode, text);
}

// --- Through the context ---------------------------------------------------------------

struct ContextPath {
    // Members initialise in declaration order, so context has to stay ahead of program, whose
    // initialiser calls it.
    std::shared_ptr<Context3D> context = Context3D::create("baseline");
    std::shared_ptr<velmora::native::display3D::Program3D> program = context->createProgram();
    std::shared_ptr<velmora::native::display3D::VertexBuffer3D> vertices;
    std::shared_ptr<velmora::native::display3D::IndexBuffer3D> indices;
    std::shared_ptr<velmora::native::display3D::textures::Texture> textures[2];
    std::shared_ptr<velmora::native::geom::Matrix3D> matrix =
        std::make_shared<velmora::native::geom::Matrix3D>();
    std::vector<double> alpha{1, 1, 1, 1};

    // Does the one-time setup, outside the timed loops: program, indices, textures and the blend,
    // depth and culling state that frame() relies on and doesn't set again. The vertex data is
    // left for frame() to upload.
    explicit ContextPath(const Scene& scene) {
        context->configureBackBuffer(TARGET, TARGET, 0, true, false);
        program->upload(
            assemble("vertex", "m44 op, va0, vc1 \nmul v0, va1, vc0 \nmov v1, va2      \n"),
            assemble("fragment",
                     "tex ft1,  v1, fs0 <2d,clamp,linear,mipnone> \n"
                     "mul  oc, ft1,  v0       \n"));
        const int count = static_cast<int>(scene.vertices.size() / VALUES);
        vertices = context->createVertexBuffer(count, VALUES, "staticDraw");
        indices = context->createIndexBuffer(static_cast<int>(scene.indices.size()), "staticDraw");
        indices->uploadFromVector(scene.indices, 0, static_cast<int>(scene.indices.size()));
        for (int i = 0; i < 2; ++i) {
            textures[i] = context->createTexture(16, 16, "bgra", false);
            textures[i]->uploadFromBitmapData(
                std::make_shared<velmora::native::display::BitmapData>(
                    16, 16, false, i ? 0xFF336699 : 0xFF996633));
        }
        // Turns the rows into columns: the -1 in row 0, column 3 lands at raw[12]. The true passed
        // with the matrix in frame() turns it back, so vc1 to vc4 each hold one row.
        std::vector<double> raw(16);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                raw[c * 4 + r] = PROJECTION_ROWS[r * 4 + c];
        }
        matrix->copyRawDataFrom(raw);
        context->setBlendFactors("one", "oneMinusSourceAlpha");
        context->setDepthTest(false, "always");
        context->setCulling("none");
    }

    // Uploads four vertices and draws two triangles per quad; quads may not exceed the scene's own
    // count, from which both buffers were sized.
    void frame(const Scene& scene, int quads) {
        vertices->uploadFromVector(scene.vertices, 0, quads * 4);
        context->clear(0, 0, 0, 1);
        context->setProgram(program);
        context->setProgramConstantsFromVector("vertex", 0, alpha, 1);
        context->setProgramConstantsFromMatrix("vertex", 1, matrix, true);
        // Offsets count values, not bytes: position at 0, colour at 2, texture coordinates at 6.
        // RawPath gives the same places as 0, 8 and 24 bytes.
        context->setVertexBufferAt(0, vertices, 0, "float2");
        context->setVertexBufferAt(1, vertices, 2, "float4");
        context->setTextureAt(0, textures[0]);
        context->setVertexBufferAt(2, vertices, 6, "float2");
        context->drawTriangles(indices, 0, quads * 2);
    }
};

// --- By hand -------------------------------------------------------------------------------

struct RawPath {
    std::shared_ptr<velmora::native::display3D::detail::GpuDevice> device =
        velmora::native::display3D::detail::GpuDevice::open();
    // Like the context's back buffer: with depth and stencil.
    std::unique_ptr<bench_support::RawGlTarget> target;
    GLuint program = 0, vertexArray = 0, vertices = 0, indices = 0;
    GLuint textures[2] = {0, 0};
    GLint constants = -1;
    std::vector<float> floats;
    float vc[20] = {};

    explicit RawPath(const Scene& scene) {
        // The GL calls below need a current context, which is also why target is made after this
        // and not in a member initialiser.
        device->makeCurrent();
        target = std::make_unique<bench_support::RawGlTarget>(TARGET, TARGET);
        program = glCreateProgram();
        // The dot products do by hand what m44 does with vc1 to vc4. The z term maps a depth of
        // 0..w to GL's clip range of -w..w: here z is 0 and w is 1, so it comes out as -1.
        glAttachShader(program, bench_support::compileShader(GL_VERTEX_SHADER, R"(#version 300 es
layout(location = 0) in vec4 va0;
layout(location = 1) in vec4 va1;
layout(location = 2) in vec4 va2;
uniform vec4 vc[5];
out vec4 v0;
out vec4 v1;
void main() {
    vec4 p = vec4(dot(va0, vc[1]), dot(va0, vc[2]), dot(va0, vc[3]), dot(va0, vc[4]));
    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
    v0 = va1 * vc[0];
    v1 = va2;
})"));
        // s0 is never assigned a unit, so it keeps GL's initial 0, the unit that frame()
        // activates.
        glAttachShader(program, bench_support::compileShader(GL_FRAGMENT_SHADER, R"(#version 300 es
precision highp float;
uniform sampler2D s0;
in vec4 v0;
in vec4 v1;
out vec4 color;
void main() { color = texture(s0, v1.xy) * v0; })"));
        glLinkProgram(program);
        constants = glGetUniformLocation(program, "vc");
        glGenVertexArrays(1, &vertexArray);
        // Has to be bound before the index buffer, because a vertex array object records the
        // element buffer binding. It stays bound, so the draws find the indices without binding
        // them again.
        glBindVertexArray(vertexArray);
        glGenBuffers(1, &vertices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scene.vertices.size() * 4), nullptr,
                     GL_STATIC_DRAW);
        glGenBuffers(1, &indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(scene.indices.size() * 4),
                     scene.indices.data(), GL_STATIC_DRAW);
        glGenTextures(2, textures);
        const std::vector<std::uint32_t> texels(16 * 16, 0xFF996633);
        for (GLuint texture : textures) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 16, 16);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE,
                            texels.data());
            // Matches linear and mipnone in the context's fragment program; the default
            // minification filter would use mipmaps. Magnification is GL_LINEAR by default and
            // needs no call.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        for (int i = 0; i < 4; ++i)
            vc[i] = 1;
        // The rows go in untransposed: floats 4 to 7 are the shader's vc[1], the first row.
        for (int i = 0; i < 16; ++i)
            vc[4 + i] = static_cast<float>(PROJECTION_ROWS[i]);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Mirrors the steps of ContextPath::frame(). Narrowing the doubles to floats belongs to the
    // measured work, because the context is handed doubles too; floats is a member so that frames
    // of the same size reuse its memory.
    void frame(const Scene& scene, int quads) {
        const std::size_t count = std::size_t(quads) * 4 * VALUES;
        floats.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            floats[i] = static_cast<float>(scene.vertices[i]);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * 4), floats.data());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program);
        glUniform4fv(constants, 5, vc);
        const GLsizei stride = VALUES * 4;
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
    }
};

// The scene and path are built before the loop and stay out of the time. glFinish() brings the
// GPU's work in: without it an iteration could end once the commands are queued.
void BM_Quads_Context3D(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    Scene scene(quads);
    ContextPath path(scene);
    for (auto _ : state) {
        path.frame(scene, quads);
        glFinish();  // the context is current after its own calls
    }
}

void BM_Quads_Raw(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    Scene scene(quads);
    RawPath path(scene);
    for (auto _ : state) {
        path.frame(scene, quads);
        glFinish();
    }
}

// One quad per call; with range 1 the texture changes before every call.
void BM_Draw_Context3D(benchmark::State& state) {
    const bool change = state.range(0) != 0;
    Scene scene(1);
    ContextPath path(scene);
    // Leaves every binding in place, so the loop times only the draw, the texture change if asked
    // for, and the occasional wait.
    path.frame(scene, 1);
    int i = 0;
    for (auto _ : state) {
        ++i;
        // i is already 1 on the first pass, so the order is textures[1], textures[0], textures[1];
        // since frame() bound textures[0], every call is a real change.
        if (change) path.context->setTextureAt(0, path.textures[i & 1]);
        path.context->drawTriangles(path.indices, 0, 2);
        // Waits after every 256th draw, which keeps the queue of unfinished commands bounded and
        // spreads the cost of waiting over those draws.
        if ((i & 255) == 0) glFinish();
    }
    glFinish();
}

void BM_Draw_Raw(benchmark::State& state) {
    const bool change = state.range(0) != 0;
    Scene scene(1);
    RawPath path(scene);
    path.frame(scene, 1);
    int i = 0;
    for (auto _ : state) {
        ++i;
        if (change) glBindTexture(GL_TEXTURE_2D, path.textures[i & 1]);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        if ((i & 255) == 0) glFinish();
    }
    // Up to 255 draws can still be pending; they are waited for outside the timed loop.
    glFinish();
}

// Names longer than a string's inline buffer, as the framework's blend modes
// and stencil masks use them.
void BM_StateFrame_Context3D(benchmark::State& state) {
    Scene scene(1);
    ContextPath path(scene);
    path.frame(scene, 1);
    Context3D& context = *path.context;
    // Program, constants, vertex attributes and texture come from the frame() call above and are
    // not set again, so the loop relies on them lasting across present().
    bench_support::timedCountingAllocations(state, [&] {
        context.clear(0, 0, 0, 1);
        context.setStencilReferenceValue(0);
        context.setStencilActions("frontAndBack", "greaterEqual", "incrementSaturate",
                                  "decrementSaturate", "keep");
        context.setBlendFactors("oneMinusDestinationAlpha", "destinationAlpha");
        context.setDepthTest(false, "greaterEqual");
        context.drawTriangles(path.indices, 0, 2);
        // The stencil, blend and depth values differ from the first group's, so every iteration
        // changes each of the three twice.
        context.setStencilActions("frontAndBack", "notEqual", "keep", "keep", "keep");
        context.setBlendFactors("one", "oneMinusSourceAlpha");
        context.setDepthTest(false, "always");
        context.drawTriangles(path.indices, 0, 2);
        context.present();
    });
    glFinish();
}

// The argument is the quad count: 10,000 quads are 320,000 values, or 1,280,000 bytes of floats
// per upload.
BENCHMARK(BM_Quads_Context3D)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quads_Raw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw_Context3D)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw_Raw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateFrame_Context3D)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
