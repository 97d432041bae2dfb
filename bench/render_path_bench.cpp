// Frames of the display tree through the render support, beside a minimal
// hand-written OpenGL ES path that draws the same coloured quads, in the same
// run:
// - Tree/N: a whole frame of the main class with N moving 4 x 4 quads
//   (placement, traversal, batching, upload, one draw call per batch,
//   finished); ns_per_quad and allocs_per_iter as counters;
// - Traversal/N: the CPU part alone (the tree's render into the support's
//   batch, without drawing), at 1000 quads (in the cache) and 10000;
// - Raw/N: the same quads, moved the same way, their vertices converted and
//   uploaded, one draw call, finished. The whole-frame ratio is Tree / Raw;
// - BlendChanges/N: N quads alternating two blend modes: N batches, N draws;
// - Reupload/16383: one full batch whose vertex buffer is uploaded again
//   every frame;
// - StaticClipMask/1000: a still tree of 1000 quads under a clip rectangle and
//   a mask, in three blend modes; allocs_frames_3_to_10 counts what frames 3
//   to 10 allocate.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/HeadlessVelmora.h"
#include "support/RawGlTarget.h"
#include "velmora/core/RenderSupport.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Quad.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/native/Class.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/display3D/detail/GpuDevice.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/utils/EventLoop.h"

namespace {

using velmora::core::RenderSupport;
using velmora::display::Quad;
using velmora::display::QuadBatch;
using velmora::display::Sprite;

constexpr int TARGET = 512;

// The quad at index q: 4 x 4 in rows over the target.
double quadX(int q) {
    return (q * 4) % TARGET;
}
double quadY(int q) {
    return ((q * 4) / TARGET * 4) % TARGET;
}

void reportPerQuad(benchmark::State& state, int n) {
    state.counters["ns_per_quad"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// A main-class instance on a headless native stage, its context arrived.
struct Instance : bench_support::HeadlessInstance {
    Instance() : HeadlessInstance(TARGET, TARGET) { velmora->stage()->setColor(0x000000); }

    // n quads in a sprite on the stage.
    std::vector<std::shared_ptr<Quad>> stageQuads(int n) {
        auto sprite = std::make_shared<Sprite>();
        velmora->stage()->addChild(sprite);
        return addQuads(n, *sprite);
    }
    std::vector<std::shared_ptr<Quad>> addQuads(int n, Sprite& parent) {
        std::vector<std::shared_ptr<Quad>> quads;
        for (int q = 0; q < n; ++q) {
            auto quad = std::make_shared<Quad>(4, 4, 0xFF8000 + static_cast<std::uint32_t>(q % 64));
            quad->setX(quadX(q));
            quad->setY(quadY(q));
            parent.addChild(quad);
            quads.push_back(quad);
        }
        return quads;
    }
    void frame() {
        velmora->render();
        glFinish();  // the instance's context is current after its frame
    }
};

// One unit right on odd frames, back on even ones.
void move(const std::vector<std::shared_ptr<Quad>>& quads, int frame) {
    const double shift = (frame & 1) ? 1 : 0;
    for (std::size_t q = 0; q < quads.size(); ++q)
        quads[q]->setX(quadX(static_cast<int>(q)) + shift);
}

// Shows the support's batch so that it can be emptied without drawing.
class DiscardingSupport : public RenderSupport {
public:
    void discard() { quadBatches()[static_cast<std::size_t>(currentQuadBatchID())]->reset(); }
};

void BM_Tree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Instance instance;
    const auto quads = instance.stageQuads(n);
    int frame = 0;
    bench_support::timedCountingAllocations(state, [&] {
        move(quads, ++frame);
        instance.frame();
    });
    reportPerQuad(state, n);
}

void BM_Traversal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Instance instance;
    const auto quads = instance.stageQuads(n);
    DiscardingSupport support;
    int frame = 0;
    bench_support::timedCountingAllocations(state, [&] {
        move(quads, ++frame);
        support.nextFrame();
        instance.velmora->stage()->render(support, 1.0);
        support.discard();
    });
    reportPerQuad(state, n);
    support.dispose();
}

// The coloured-quad program by hand: position through the projection rows,
// colour times vc0.
struct RawPath {
    std::shared_ptr<velmora::native::display3D::detail::GpuDevice> device =
        velmora::native::display3D::detail::GpuDevice::open();
    std::unique_ptr<bench_support::RawGlTarget> target;
    GLuint program = 0, vertexArray = 0, vertices = 0, indices = 0;
    GLint constants = -1;
    std::vector<double> data;
    std::vector<float> floats;
    float vc[20] = {1, 1, 1, 1, 2.0f / TARGET, 0, 0, -1, 0, -2.0f / TARGET, 0, 1, 0, 0, 1, 0,
                    0, 0, 0, 1};

    explicit RawPath(int n) {
        device->makeCurrent();
        target = std::make_unique<bench_support::RawGlTarget>(TARGET, TARGET);
        program = glCreateProgram();
        glAttachShader(program, bench_support::compileShader(GL_VERTEX_SHADER, R"(#version 300 es
layout(location = 0) in vec4 va0;
layout(location = 1) in vec4 va1;
uniform vec4 vc[5];
out vec4 v0;
void main() {
    vec4 p = vec4(dot(va0, vc[1]), dot(va0, vc[2]), dot(va0, vc[3]), dot(va0, vc[4]));
    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
    v0 = va1 * vc[0];
})"));
        glAttachShader(program, bench_support::compileShader(GL_FRAGMENT_SHADER, R"(#version 300 es
precision highp float;
in vec4 v0;
out vec4 color;
void main() { color = v0; })"));
        glLinkProgram(program);
        constants = glGetUniformLocation(program, "vc");
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        std::vector<std::uint32_t> indexData;
        for (int q = 0; q < n; ++q) {
            for (auto [dx, dy] : {std::pair{0, 0}, {4, 0}, {0, 4}, {4, 4}}) {
                data.insert(data.end(), {quadX(q) + dx, quadY(q) + dy, 1, 0.5, 0, 1, 0, 0});
            }
            const auto v = static_cast<std::uint32_t>(q * 4);
            indexData.insert(indexData.end(), {v, v + 1, v + 2, v + 1, v + 3, v + 2});
        }
        glGenBuffers(1, &vertices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * 4), nullptr, GL_STATIC_DRAW);
        glGenBuffers(1, &indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexData.size() * 4), indexData.data(),
                     GL_STATIC_DRAW);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // The tree's quads move (see move): so do these, to cover the same pixels.
    void frame(int n, int frameNumber) {
        const double shift = (frameNumber & 1) ? 1 : 0;
        for (int q = 0; q < n; ++q) {
            double* quad = &data[static_cast<std::size_t>(q) * 32];
            for (int v = 0; v < 4; ++v)
                quad[v * 8] = quadX(q) + (v & 1) * 4 + shift;
        }
        floats.resize(data.size());
        for (std::size_t i = 0; i < data.size(); ++i)
            floats[i] = static_cast<float>(data[i]);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(floats.size() * 4), floats.data());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program);
        glUniform4fv(constants, 5, vc);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 32, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(8));
        glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_INT, nullptr);
        glFinish();
    }
};

void BM_Raw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RawPath path(n);
    int frame = 0;
    for (auto _ : state)
        path.frame(n, ++frame);
    reportPerQuad(state, n);
}

void BM_BlendChanges(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Instance instance;
    const auto quads = instance.stageQuads(n);
    for (int q = 0; q < n; ++q)
        quads[static_cast<std::size_t>(q)]->setBlendMode(q & 1 ? "add" : "normal");
    bench_support::timedCountingAllocations(state, [&] { instance.frame(); });
}

void BM_Reupload(benchmark::State& state) {
    Instance instance;
    RenderSupport support;
    support.setProjectionMatrix(0, 0, TARGET, TARGET);
    QuadBatch batch;
    Quad quad(4, 4, 0x3366FF);
    for (int q = 0; q < QuadBatch::MAX_NUM_QUADS; ++q) {
        quad.setX(quadX(q));
        quad.setY(quadY(q));
        batch.addQuad(quad, 1.0, nullptr, std::nullopt, nullptr, "normal");
    }
    const velmora::native::geom::Matrix moved(1, 0, 0, 1, 0, 0);
    bench_support::timedCountingAllocations(state, [&] {
        batch.transformQuad(0, moved);  // marks the data for upload
        batch.renderCustom(support.mvpMatrix3D());
        glFinish();
    });
    support.dispose();
}

void BM_StaticClipMask(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Instance instance;
    auto clipped = std::make_shared<Sprite>();
    clipped->setClipRect(std::make_shared<velmora::native::geom::Rectangle>(0, 0, 400, 400));
    auto masked = std::make_shared<Sprite>();
    masked->setMask(std::make_shared<Quad>(300, 300));
    clipped->addChild(masked);
    instance.velmora->stage()->addChild(clipped);
    const auto quads = instance.addQuads(n, *masked);
    const char* modes[] = {"normal", "add", "screen"};
    for (int q = 0; q < n; ++q)
        quads[static_cast<std::size_t>(q)]->setBlendMode(modes[q * 3 / n]);

    instance.frame();
    instance.frame();
    const long long before = bench_support::gAllocations.load();
    for (int frame = 3; frame <= 10; ++frame)
        instance.frame();
    state.counters["allocs_frames_3_to_10"] =
        static_cast<double>(bench_support::gAllocations.load() - before);
    bench_support::timedCountingAllocations(state, [&] { instance.frame(); });
}

BENCHMARK(BM_Tree)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Traversal)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlendChanges)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reupload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StaticClipMask)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
