// Cost of the per-frame vertex work of quads: copying 10,000 quads with their
// matrices into one batch store (against a plain loop that transforms and
// copies the same doubles), bounding 10,000 quads into a given rectangle, and
// looking up blend factors. Allocations inside the timed loop are counted and
// reported per iteration; each path allocates nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <vector>

#include "support/AllocationCounter.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/geom/Matrix.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/utils/VertexData.h"

namespace {

using velmora::display::BlendMode;
using velmora::display::Quad;
using velmora::display::Sprite;
using velmora::native::geom::Matrix;
using velmora::native::geom::Rectangle;
using velmora::utils::VertexData;

constexpr int QUADS = 10000;

struct Scene {
    std::shared_ptr<Sprite> root = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> layer = std::make_shared<Sprite>();
    std::vector<std::shared_ptr<Quad>> quads;

    Scene() {
        root->addChild(layer);
        layer->setX(3);
        for (int i = 0; i < QUADS; ++i) {
            auto quad = std::make_shared<Quad>(10, 10, 0xff0000u + i);
            quad->setX(i % 100 * 12.0);
            quad->setY(i / 100 * 12.0);
            layer->addChild(quad);
            quads.push_back(quad);
        }
    }
};

void perQuad(benchmark::State& state) {
    state.counters["per_quad"] = benchmark::Counter(
        QUADS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BatchQuadsThroughVertexData(benchmark::State& state) {
    Scene scene;
    VertexData batch(QUADS * 4, true);
    bench_support::timedCountingAllocations(state, [&] {
        int vertex = 0;
        for (auto& quad : scene.quads) {
            quad->copyVertexDataTransformedTo(batch, vertex, &quad->transformationMatrix());
            vertex += 4;
        }
        benchmark::DoNotOptimize(batch.rawData().data());
    });
    perQuad(state);
}

// The same doubles transformed and copied by a plain loop over flat vectors.
void BM_BatchQuadsRawBaseline(benchmark::State& state) {
    Scene scene;
    std::vector<std::vector<double>> sources;
    std::vector<Matrix> matrices;
    for (auto& quad : scene.quads) {
        VertexData own(4, true);
        quad->copyVertexDataTo(own);
        sources.push_back(own.rawData());
        matrices.push_back(quad->transformationMatrix());
    }
    std::vector<double> batch(QUADS * 32);
    bench_support::timedCountingAllocations(state, [&] {
        double* out = batch.data();
        for (int q = 0; q < QUADS; ++q) {
            const Matrix& m = matrices[q];
            const double* in = sources[q].data();
            for (int v = 0; v < 4; ++v, in += 8, out += 8) {
                out[0] = m.a * in[0] + m.c * in[1] + m.tx;
                out[1] = m.b * in[0] + m.d * in[1] + m.ty;
                for (int k = 2; k < 8; ++k)
                    out[k] = in[k];
            }
        }
        benchmark::DoNotOptimize(batch.data());
    });
    perQuad(state);
}

void BM_QuadBoundsIntoAGivenRectangle(benchmark::State& state) {
    Scene scene;
    auto result = std::make_shared<Rectangle>();
    // The parent takes the matrix-free path where it can; the root needs the matrix.
    auto* space = state.range(0) == 0 ? scene.layer.get() : scene.root.get();
    bench_support::timedCountingAllocations(state, [&] {
        for (auto& quad : scene.quads)
            quad->getBounds(space, result);
        benchmark::DoNotOptimize(result->width);
    });
    perQuad(state);
}
// A batch's store and the 32-bit floats of its upload: Arg 0 converts the
// whole store after the copies (a loop over every value at upload), Arg 1
// writes the floats along with each transformed copy.
void BM_BatchQuadsWithUploadFloats(benchmark::State& state) {
    Scene scene;
    VertexData batch(QUADS * 4, true);
    std::vector<float> floats(static_cast<std::size_t>(QUADS) * 32);
    const bool along = state.range(0) == 1;
    bench_support::timedCountingAllocations(state, [&] {
        int vertex = 0;
        for (auto& quad : scene.quads) {
            quad->batchVertexData().copyTransformedTo(
                batch, vertex, quad->matrix(), 0, 4,
                along ? std::span<float>(floats) : std::span<float>());
            vertex += 4;
        }
        if (!along) batch.toFloats(floats);
        benchmark::DoNotOptimize(floats.data());
    });
    perQuad(state);
}

BENCHMARK(BM_BatchQuadsThroughVertexData);
BENCHMARK(BM_BatchQuadsWithUploadFloats)->Arg(0)->Arg(1)->ArgNames({"along"});
BENCHMARK(BM_BatchQuadsRawBaseline);
BENCHMARK(BM_QuadBoundsIntoAGivenRectangle)->Arg(0)->Arg(1)->ArgNames({"root_space"});

void BM_BlendFactorLookup(benchmark::State& state) {
    const char* modes[] = {BlendMode::NORMAL, BlendMode::ADD, BlendMode::MULTIPLY,
                           BlendMode::SCREEN};
    int i = 0;
    bench_support::timedCountingAllocations(state, [&] {
        auto factors = BlendMode::getBlendFactors(modes[i++ & 3], true);
        benchmark::DoNotOptimize(factors->source.data());
    });
}
BENCHMARK(BM_BlendFactorLookup);

}  // namespace

BENCHMARK_MAIN();
