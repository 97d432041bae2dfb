/*
 * Turns fuzz input into operations on host text fields, bitmaps, a byte array and the text engine,
 * with user code running in the middle of them. hostCall picks one operation, and the objects live
 * in slots of the shared World, so a later call meets what an earlier one left. An Action gets in
 * by two ways: through a filter's apply, or through the draw of a layout that HostileEngine has
 * wrapped. Such an Action can come back into this layer, so drawing holds its objects itself.
 * clearHost empties the slots and takes the engine out of use.
 */
#include "api_sequence/Host.h"

#include <cstdio>
#include <string>
#include <utility>

#include "api_sequence/World.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/text/TextEngine.h"
#include "velmora/native/text/TextField.h"
#include "velmora/native/text/TextFieldAutoSize.h"
#include "velmora/native/text/TextFormat.h"
#include "velmora/native/utils/ByteArray.h"

namespace api_sequence {

namespace {

using velmora::native::text::TextField;

// setHostText relies on the places of two entries: index 1 is shorter than 8 bytes, index 3
// longer.
const char* const HOST_TEXTS[] = {"", "Hi", "two\nlines", "a line that wraps in a narrow field"};
const char* const HOST_AUTO_SIZES[] = {velmora::native::text::TextFieldAutoSize::NONE,
                                       velmora::native::text::TextFieldAutoSize::LEFT,
                                       velmora::native::text::TextFieldAutoSize::CENTER,
                                       velmora::native::text::TextFieldAutoSize::RIGHT};

// N is deduced from the table, so any byte is a valid choice: 6 in a table of four gives entry 2.
template <std::size_t N>
const char* pickOf(const char* const (&table)[N], std::uint8_t choice) {
    return table[choice % N];
}

// Wraps a layout of the engine in use; its draw acts first.
class HostileLayout : public velmora::native::text::TextLayout {
public:
    HostileLayout(std::unique_ptr<velmora::native::text::TextLayout> inner, Action onDraw)
        : mInner(std::move(inner)), mOnDraw(onDraw) {}

    double width() const override { return mInner->width(); }
    double height() const override { return mInner->height(); }
    void draw(const velmora::native::display::PixelCanvas& canvas,
              const velmora::native::geom::Matrix& toCanvas, double boxWidth,
              double boxHeight) const override {
        // Runs before the wrapped layout touches the canvas; if it throws, nothing of the text is
        // drawn.
        act(mOnDraw);
        mInner->draw(canvas, toCanvas, boxWidth, boxHeight);
    }

private:
    std::unique_ptr<velmora::native::text::TextLayout> mInner;
    Action mOnDraw;
};

// The default engine's layouts, each drawing through a HostileLayout.
class HostileEngine : public velmora::native::text::TextEngine {
public:
    HostileEngine(std::shared_ptr<velmora::native::text::TextEngine> inner, Action onDraw)
        : mInner(std::move(inner)), mOnDraw(onDraw) {}

    std::unique_ptr<velmora::native::text::TextLayout> layout(
        const velmora::native::text::StyledText& text, double wrapWidth) override {
        // Measuring goes straight to the inner layout, so the Action runs on drawing only, once
        // for each draw of each layout made here.
        return std::make_unique<HostileLayout>(mInner->layout(text, wrapWidth), mOnDraw);
    }

private:
    std::shared_ptr<velmora::native::text::TextEngine> mInner;
    Action mOnDraw;
};

// All input is read before the field exists, one value per statement, so the same bytes give the
// same field. A width of 0 is possible.
std::shared_ptr<TextField> makeHostField(FuzzedDataProvider& input) {
    const auto text = input.ConsumeIntegral<std::uint8_t>();
    const auto autoSize = input.ConsumeIntegral<std::uint8_t>();
    const bool wrap = input.ConsumeBool();
    const auto width = input.ConsumeIntegralInRange<int>(0, 64);
    auto filters = hostileFilters(input);
    auto field = std::make_shared<TextField>();
    field->setDefaultTextFormat(velmora::native::text::TextFormat("Verdana", 10, 0xFFFFFF));
    field->setWordWrap(wrap);
    field->setWidth(width);
    field->setHeight(16);
    field->setAutoSize(pickOf(HOST_AUTO_SIZES, autoSize));
    field->setText(pickOf(HOST_TEXTS, text));
    field->setFilters(filters);
    return field;
}

void writeOwnBytes(FuzzedDataProvider& input) {
    World& w = world();
    // Made on first use and kept until clearHost, so its length and contents carry over from one
    // call to the next.
    if (!w.bytes) w.bytes = std::make_shared<velmora::native::utils::ByteArray>();
    velmora::native::utils::ByteArray& bytes = *w.bytes;
    const auto grow = input.ConsumeIntegralInRange<std::uint32_t>(0, 64);
    const auto position = input.ConsumeIntegralInRange<std::uint32_t>(0, 96);
    const bool read = input.ConsumeBool();
    // Kept small: each call at most doubles it.
    if (bytes.length() > 4096) bytes.setLength(0);
    for (std::uint32_t i = 0; i < grow; ++i)
        bytes.writeByte(static_cast<std::int32_t>(i));
    // May lie past the end: the position goes up to 96, while a new array has at most 64 bytes
    // here.
    bytes.setPosition(position);
    if (read) {
        // The array is source and destination at once, with the same number passed as its position
        // and as the second argument.
        bytes.readBytes(w.bytes, position);
    } else {
        // Its own bytes, while the write may grow the buffer that holds them.
        bytes.writeBytes(bytes.bytes());
    }
}

}  // namespace

std::optional<double> HostileBitmapFilter::property(std::string_view name) const {
    if (name == "margin") return mMargin;
    return std::nullopt;
}

// The copy carries the same Action, so user code also runs when a clone is applied in place of the
// original.
std::shared_ptr<velmora::native::filters::BitmapFilter> HostileBitmapFilter::clone() const {
    return std::make_shared<HostileBitmapFilter>(mOnApply, mMargin);
}

void HostileBitmapFilter::apply(const velmora::native::display::PixelCanvas&, const Area&) const {
    act(mOnApply);
}

std::vector<std::shared_ptr<velmora::native::filters::BitmapFilter>> hostileFilters(
    FuzzedDataProvider& input) {
    std::vector<std::shared_ptr<velmora::native::filters::BitmapFilter>> filters;
    const auto count = input.ConsumeIntegralInRange<int>(0, 2);
    for (int i = 0; i < count; ++i) {
        // Read in a statement of its own: C++ leaves the order of argument evaluation open, and
        // with both reads inside the call the same input could give different filters under
        // different compilers.
        const Action onApply = action(input);
        filters.push_back(std::make_shared<HostileBitmapFilter>(
            onApply, input.ConsumeIntegralInRange<std::int32_t>(0, 4)));
    }
    return filters;
}

void drawHostField(std::uint8_t fieldSlot, std::uint8_t bitmapSlot) {
    World& w = world();
    // Held for the call, as a user holds what it draws.
    const auto field = slotOf(w.hostFields, fieldSlot);
    // A reference to the slot itself, so a bitmap made below stays there for later calls. With no
    // field the function returns first and makes none.
    auto& into = slotOf(w.bitmaps, bitmapSlot);
    if (!field) return;
    if (!into) into = std::make_shared<velmora::native::display::BitmapData>(48, 24, true, 0);
    // A second owner for the length of the draw: code that runs inside it may refill or empty the
    // slot, and the bitmap must outlive that.
    const auto bitmap = into;
    bitmap->draw(field);
}

// Flips between a short and a long text, so each call changes it: "Hi" has 2 bytes and becomes the
// 35-byte line, which becomes "Hi" again. An empty slot is left alone.
void setHostText(std::uint8_t slot) {
    if (const auto field = slotOf(world().hostFields, slot))
        field->setText(field->text().size() < 8 ? HOST_TEXTS[3] : HOST_TEXTS[1]);
}

// Flips too: a field without filters gets one with a default Action and a margin of 1, a field
// with filters loses them all.
void setHostFilters(std::uint8_t slot) {
    if (const auto field = slotOf(world().hostFields, slot)) {
        field->setFilters(
            field->filterList()->empty()
                ? std::vector<
                      std::shared_ptr<velmora::native::filters::BitmapFilter>>{std::make_shared<
                      HostileBitmapFilter>(Action{}, 1)}
                : std::vector<std::shared_ptr<velmora::native::filters::BitmapFilter>>{});
    }
}

void hostCall(FuzzedDataProvider& input) {
    World& w = world();
    // Read for every operation, even those that use no slot, so the operation number always
    // follows it in the input.
    const auto slot = input.ConsumeIntegral<std::uint8_t>();
    const int how = input.ConsumeIntegralInRange<int>(0, 6);
    if (tracing()) std::fprintf(stderr, " [host %d]", how);
    switch (how) {
        case 0:
            slotOf(w.hostFields, slot) = makeHostField(input);
            break;
        case 1:
            drawHostField(slot, input.ConsumeIntegral<std::uint8_t>());
            break;
        case 2:
            setHostText(slot);
            break;
        case 3:
            // An empty slot reads no filters, which leaves those bytes to whatever reads the input
            // next.
            if (const auto field = slotOf(w.hostFields, slot))
                field->setFilters(hostileFilters(input));
            break;
        case 4:
            // The result is dropped; the call is made for the measuring itself.
            if (const auto field = slotOf(w.hostFields, slot)) field->textWidth();
            break;
        case 5: {
            const Action onDraw = action(input);
            const bool hostile = input.ConsumeBool();
            // The default has to be back before current() is read below. Otherwise a second
            // hostile engine would wrap the first, and each further one would add a layer and
            // another Action per draw.
            velmora::native::text::TextEngine::use(nullptr);
            if (hostile) {
                velmora::native::text::TextEngine::use(std::make_shared<HostileEngine>(
                    velmora::native::text::TextEngine::current(), onDraw));
            }
            break;
        }
        default:
            writeOwnBytes(input);
            break;
    }
}

// Bitmaps are disposed before their slots let go, so one that is still held elsewhere is disposed
// as well. Empty slots are passed over, so a repeated call does no harm.
void clearHost() {
    World& w = world();
    for (auto& field : w.hostFields)
        field.reset();
    for (auto& bitmap : w.bitmaps) {
        if (bitmap) bitmap->dispose();
        bitmap.reset();
    }
    w.bytes.reset();
    velmora::native::text::TextEngine::use(nullptr);
}

}  // namespace api_sequence
