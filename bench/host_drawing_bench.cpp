// Cost of the host's CPU drawing: a 200 x 50 text field drawn into a bitmap
// (its layout kept, and laid out anew as the framework's text rendering
// does), a 1,000-word paragraph laid out and drawn, a circle shape drawn into
// a 64 x 64 bitmap, and the overlay (a panel and a text field) composed over
// an 800 x 600 frame: empty, unchanged (allocs_per_iter must be 0) and
// changed every frame. Baseline, in the same run: copying the 800 x 600 frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/OverlayCompositor.h"
#include "velmora/native/display/Shape.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/geom/Rectangle.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/text/TextFieldAutoSize.h"
#include "velmora/native/text/TextFormat.h"

namespace {

using velmora::native::display::BitmapData;
using velmora::native::text::TextField;

constexpr int FRAME_W = 800, FRAME_H = 600;

// Word wrap is on, so the width given here limits the line length.
std::shared_ptr<TextField> textField(double width, double height, const std::string& text) {
    auto field = std::make_shared<TextField>();
    field->setDefaultTextFormat(velmora::native::text::TextFormat("Verdana", 14, 0x000000));
    field->setWidth(width);
    field->setHeight(height);
    field->setWordWrap(true);
    field->setText(text);
    return field;
}

const std::string SENTENCE = "Frames per second, memory and draw calls: 60.0 / 12.5 / 3";

// The text is set once before the loop, so an iteration pays for clearing and drawing only. The
// gap to BM_TextFieldSetAndDrawn is the price of setting the text again.
void BM_TextFieldIntoBitmap(benchmark::State& state) {
    auto field = textField(200, 50, SENTENCE);
    auto bitmap = std::make_shared<BitmapData>(200, 50, true, 0);
    const velmora::native::geom::Rectangle all(0, 0, 200, 50);
    for (auto _ : state) {
        // Clears to transparent first; otherwise each pass would blend its glyphs over those of
        // the pass before.
        bitmap->fillRect(all, 0);
        bitmap->draw(field);
    }
}
BENCHMARK(BM_TextFieldIntoBitmap)->Unit(benchmark::kMicrosecond);

void BM_TextFieldSetAndDrawn(benchmark::State& state) {
    auto field = textField(200, 50, SENTENCE);
    auto bitmap = std::make_shared<BitmapData>(200, 50, true, 0);
    const velmora::native::geom::Rectangle all(0, 0, 200, 50);
    for (auto _ : state) {
        // The string is the same every time, so the drawn result doesn't change and only the work
        // of setting it is added.
        field->setText(SENTENCE);
        bitmap->fillRect(all, 0);
        bitmap->draw(field);
    }
}
BENCHMARK(BM_TextFieldSetAndDrawn)->Unit(benchmark::kMicrosecond);

void BM_ParagraphOf1000Words(benchmark::State& state) {
    std::string paragraph;
    const char* words[] = {"native", "text", "is", "laid", "out", "in", "lines", "of", "words"};
    // The nine words repeat in turn; 1000 is 111 rounds and one more, so the paragraph ends with
    // "native".
    for (int i = 0; i < 1000; ++i)
        paragraph += std::string(words[i % 9]) + " ";
    auto field = textField(600, 100, "");
    // Auto-size and text both come before height() is read below, so the bitmap is sized from the
    // laid-out field and not from the 100 passed in.
    field->setAutoSize(velmora::native::text::TextFieldAutoSize::LEFT);
    field->setText(paragraph);
    auto bitmap = std::make_shared<BitmapData>(600, static_cast<int>(field->height()), true, 0);
    for (auto _ : state) {
        // Layout and drawing are timed together here. The bitmap isn't cleared, so a fill doesn't
        // add to the figure.
        field->setText(paragraph);
        bitmap->draw(field);
    }
    state.counters["lines_px_high"] = field->textHeight();
}
BENCHMARK(BM_ParagraphOf1000Words)->Unit(benchmark::kMicrosecond);

void BM_CircleInto64x64(benchmark::State& state) {
    auto shape = std::make_shared<velmora::native::display::Shape>();
    // The first circle is drawn before beginFill and is therefore only an outline. With its radius
    // of 25.5 and half the 1.5 line it reaches 32 + 26.25 = 58.25, inside the 64 pixels.
    shape->graphics().lineStyle(1.5, 0x000000, 0.3);
    shape->graphics().drawCircle(32, 32, 25.5);
    shape->graphics().beginFill(0xFFFFFF, 0.4);
    shape->graphics().lineStyle(1.5, 0xFFFFFF, 1);
    shape->graphics().drawCircle(32, 32, 24);
    shape->graphics().endFill();
    auto bitmap = std::make_shared<BitmapData>(64, 64, true, 0);
    for (auto _ : state)
        bitmap->draw(shape);
}
BENCHMARK(BM_CircleInto64x64)->Unit(benchmark::kMicrosecond);

// The scene and target shared by the compose benchmarks. The panel is a member so that
// BM_ComposeChangedOverlay can move it between frames.
struct Overlay {
    std::shared_ptr<velmora::native::display::Stage> stage =
        std::make_shared<velmora::native::display::Stage>(FRAME_W, FRAME_H);
    std::shared_ptr<velmora::native::display::Shape> panel =
        std::make_shared<velmora::native::display::Shape>();
    // Four bytes per pixel, 1,920,000 in all. The parentheses matter: braces would ask for a list
    // of two elements instead of a count and a value.
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(FRAME_W * FRAME_H * 4, 0x40);
    velmora::native::display::OverlayCompositor compositor;

    explicit Overlay(bool filled) {
        // Leaves the stage without children, which is the case BM_ComposeEmptyOverlay measures.
        if (!filled) return;
        auto sprite = std::make_shared<velmora::native::display::Sprite>();
        panel->graphics().beginFill(0x000000, 0.8);
        panel->graphics().drawRect(0, 0, 400, 120);
        panel->graphics().endFill();
        panel->setX(200);
        panel->setY(240);
        auto field = textField(300, 40, "The application lost the device context!");
        field->setX(250);
        field->setY(280);
        field->setBackground(true);
        field->setBackgroundColor(0x550000);
        // The panel goes in first so that the field lies over it: the field spans x 250 to 550 and
        // y 280 to 320, within the panel's 200 to 600 and 240 to 360.
        sprite->addChild(panel);
        sprite->addChild(field);
        stage->addChild(sprite);
    }
    void compose() { compositor.compose(*stage, frame, FRAME_W, FRAME_H); }
};

void BM_BaselineFrameCopy(benchmark::State& state) {
    std::vector<std::uint8_t> from(FRAME_W * FRAME_H * 4, 1), to(FRAME_W * FRAME_H * 4);
    bench_support::timedCountingAllocations(state, [&] {
        std::memcpy(to.data(), from.data(), to.size());
        // Nothing reads the copy, so without this the compiler could drop the memcpy and time an
        // empty loop.
        benchmark::DoNotOptimize(to.data());
    });
}
BENCHMARK(BM_BaselineFrameCopy)->Unit(benchmark::kMicrosecond);

void BM_ComposeEmptyOverlay(benchmark::State& state) {
    Overlay overlay(false);
    bench_support::timedCountingAllocations(state, [&] { overlay.compose(); });
}
BENCHMARK(BM_ComposeEmptyOverlay)->Unit(benchmark::kMicrosecond);

void BM_ComposeUnchangedOverlay(benchmark::State& state) {
    Overlay overlay(true);
    // Nothing changes between calls, and the helper's warm-up call takes the first drawing of the
    // overlay out of the timed ones.
    bench_support::timedCountingAllocations(state, [&] { overlay.compose(); });
    // A total for the whole run, not a figure per iteration; it shows whether unchanged frames
    // were drawn again.
    state.counters["redraws"] = static_cast<double>(overlay.compositor.redraws());
}
BENCHMARK(BM_ComposeUnchangedOverlay)->Unit(benchmark::kMicrosecond);

void BM_ComposeChangedOverlay(benchmark::State& state) {
    Overlay overlay(true);
    double x = 200;
    bench_support::timedCountingAllocations(state, [&] {
        // Starts from the 200 the constructor gave the panel, so the very first call already moves
        // it to 201 and the next one back to 200. Every compose thus follows a real change, while
        // the panel stays within one pixel of its place and the work stays alike.
        x = x == 200 ? 201 : 200;
        overlay.panel->setX(x);
        overlay.compose();
    });
}
BENCHMARK(BM_ComposeChangedOverlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
