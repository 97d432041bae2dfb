// Bitmap-font text, with a plain batch fill as the reference in the same run:
// - AddQuadsBaseline/1000: 1,000 glyph-sized quads of one image added to a
//   reset batch (what a layout costs beyond its own work);
// - FillQuadBatch/0 and /1: 1,000 mini-font characters laid out in a box
//   200 units wide and fed to a reset batch, auto-scale off (box 200 x 400,
//   size 8) and on (box 200 x 100 from size 12, so it shrinks); the time is
//   per layout, and allocs_per_iter is 0 once the pools are warm;
// - MiniFontTexture: the mini font's texture made (inflate and upload), then
//   disposed;
// - ComposedTextFieldRedraw: a 200 x 50 text field in the mini font whose
//   text changes before each redraw (two texts of 40 characters in turn):
//   the layout into its reused glyph batch, allocs_per_iter 0 when warm;
// - NativeTextFieldRedraw: a 200 x 50 text field in a host font (the real
//   engine) whose text changes before each redraw: layout, drawing into a
//   bitmap and a new texture uploaded, the old one disposed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "support/AllocationCounter.h"
#include "support/HeadlessVelmora.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Image.h"
#include "velmora/display/QuadBatch.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Class.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/text/BitmapChar.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/MiniBitmapFont.h"
#include "velmora/text/TextField.h"
#include "velmora/textures/Texture.h"

namespace {

using velmora::display::QuadBatch;
using velmora::text::BitmapFont;

constexpr int CHARACTERS = 1000;

struct Instance : bench_support::HeadlessInstance {
    Instance() : HeadlessInstance(256, 256) {}
};

std::string sampleText() {
    const std::string sentence = "The quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < CHARACTERS)
        text += sentence;
    text.resize(CHARACTERS);
    return text;
}

void AddQuadsBaseline(benchmark::State& state) {
    Instance instance;
    BitmapFont font;
    auto image = font.getChar('a')->createImage();
    QuadBatch batch;
    bench_support::timedCountingAllocations(state, [&] {
        batch.reset();
        for (int i = 0; i < CHARACTERS; ++i) {
            image->setX(i % 200);
            image->setY(i / 40 * 8);
            batch.addQuad(*image, 1.0, image->texture(), image->smoothing());
        }
        benchmark::DoNotOptimize(batch.numQuads());
    });
    font.dispose();
}
BENCHMARK(AddQuadsBaseline)->Arg(CHARACTERS)->Unit(benchmark::kMicrosecond);

void FillQuadBatch(benchmark::State& state) {
    Instance instance;
    BitmapFont font;
    const velmora::native::NullableString text = sampleText();  // built once: no copy per call
    const bool autoScale = state.range(0) != 0;
    QuadBatch batch;
    bench_support::timedCountingAllocations(state, [&] {
        batch.reset();
        if (autoScale) {
            font.fillQuadBatch(batch, 200, 100, text, 12, 0xFFFFFF, "left", "top", true);
        } else {
            font.fillQuadBatch(batch, 200, 400, text, 8, 0xFFFFFF, "left", "top", false);
        }
        benchmark::DoNotOptimize(batch.numQuads());
    });
    font.dispose();
}
BENCHMARK(FillQuadBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void MiniFontTexture(benchmark::State& state) {
    Instance instance;
    for (auto _ : state) {
        auto texture = velmora::text::MiniBitmapFont::texture();
        texture->dispose();
    }
}
BENCHMARK(MiniFontTexture)->Unit(benchmark::kMicrosecond);

// Two texts of the same length, set in turn so that every redraw has work.
void redrawPerTextChange(benchmark::State& state, velmora::text::TextField& field) {
    const velmora::native::NullableString texts[] = {
        std::string("FPS: 59.9 MEM: 123.4 DRW: 42 ok go now!"),
        std::string("FPS: 60.0 MEM: 123.5 DRW: 43 ok go now!")};
    int turn = 0;
    field.setText(texts[1]);
    field.redraw();
    bench_support::timedCountingAllocations(state, [&] {
        field.setText(texts[turn]);
        turn ^= 1;
        field.redraw();
    });
}

void ComposedTextFieldRedraw(benchmark::State& state) {
    Instance instance;
    auto field = std::make_shared<velmora::text::TextField>(200, 50, "", BitmapFont::MINI,
                                                            BitmapFont::NATIVE_SIZE, 0xFFFFFF);
    redrawPerTextChange(state, *field);
    field->dispose();
}
BENCHMARK(ComposedTextFieldRedraw)->Unit(benchmark::kMicrosecond);

void NativeTextFieldRedraw(benchmark::State& state) {
    Instance instance;
    auto field = std::make_shared<velmora::text::TextField>(200, 50, "", "Verdana", 12, 0xFFFFFF);
    redrawPerTextChange(state, *field);
    field->dispose();
}
BENCHMARK(NativeTextFieldRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
