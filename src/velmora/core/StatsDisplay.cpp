/*
 * Counts frames and sums their time while the overlay is on a stage, and turns both into three
 * lines of text once the sum passes the interval. Entering the stage zeroes the counters and
 * starts the frame listener; leaving it takes the listener off. update() reads the counters, so
 * onEnterFrame clears them only after calling it. The draw count is set from outside and only read
 * here.
 */
#include "velmora/core/StatsDisplay.h"

#include <charconv>
#include <cmath>

#include "velmora/core/RenderSupport.h"
#include "velmora/display/BlendMode.h"
#include "velmora/display/Quad.h"
#include "velmora/events/EnterFrameEvent.h"
#include "velmora/events/Event.h"
#include "velmora/native/Function.h"
#include "velmora/native/system/System.h"
#include "velmora/text/BitmapFont.h"
#include "velmora/text/TextField.h"
#include "velmora/utils/HAlign.h"
#include "velmora/utils/VAlign.h"
#include "velmora/utils/appendFixed.h"

namespace velmora::core {

namespace {

// Megabytes per byte of the memory figure: a fixed factor, a little more than
// 1 / 1048576.
constexpr double MEGABYTES_PER_BYTE = 0.000000954;

// One decimal below 100, none from 100 on.
void appendFigure(std::string& out, double value) {
    // The choice looks at the value before rounding: 59.94 takes one decimal, 143.8 takes none.
    utils::appendFixed(out, value, value < 100 ? 1 : 0);
}

void appendInteger(std::string& out, std::int64_t value) {
    // The longest int64 takes 20 characters, 19 digits and a sign, so the conversion cannot run
    // out of room. It writes no terminator, hence the append by pointer range.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

}  // namespace

StatsDisplay::StatsDisplay()
    : mBackground(std::make_shared<display::Quad>(50, 25, 0x000000, true)),
      mTextField(std::make_shared<text::TextField>(48, 25, std::string(), text::BitmapFont::MINI,
                                                   text::BitmapFont::NATIVE_SIZE, 0xFFFFFF,
                                                   false)) {
    // 2 + 48 = 50: the field ends at the right edge of the box.
    mTextField->setX(2);
    mTextField->setHAlign(utils::HAlign::LEFT);
    mTextField->setVAlign(utils::VAlign::TOP);
    setBlendMode(display::BlendMode::NONE);
    addEventListener(events::Event::ADDED_TO_STAGE,
                     native::Function::bind(this, &StatsDisplay::onAddedToStage));
    addEventListener(events::Event::REMOVED_FROM_STAGE,
                     native::Function::bind(this, &StatsDisplay::onRemovedFromStage));
}

std::shared_ptr<StatsDisplay> StatsDisplay::create() {
    // The constructor is protected, so make_shared cannot reach it.
    std::shared_ptr<StatsDisplay> display(new StatsDisplay());
    display->addChild(display->mBackground);
    display->addChild(display->mTextField);
    return display;
}

void StatsDisplay::onAddedToStage() {
    addEventListener(events::Event::ENTER_FRAME,
                     native::Function::bind(this, &StatsDisplay::onEnterFrame));
    // Drops what an earlier stay on a stage left behind. With no time summed, update() shows a
    // rate of 0 and the draw count as it was set.
    mTotalTime = 0;
    mFrameCount = 0;
    update();
}

void StatsDisplay::onRemovedFromStage() {
    removeEventListener(events::Event::ENTER_FRAME,
                        native::Function::bind(this, &StatsDisplay::onEnterFrame));
}

void StatsDisplay::onEnterFrame(std::shared_ptr<events::EnterFrameEvent> event) {
    if (!event) return;
    const double passedTime = event->passedTime();
    // A time that is no number would keep the sum from ever passing the
    // interval, and the text would stop changing.
    if (!std::isfinite(passedTime)) return;
    mTotalTime += passedTime;
    // Wraps as the host's int does rather than overflowing.
    mFrameCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(mFrameCount) + 1u);
    // The sum must pass the interval, not just reach it. With frames of 0.125 s, four make 0.5 and
    // change nothing; the fifth makes 0.625 and shows 5 / 0.625 = 8.
    if (mTotalTime > UPDATE_INTERVAL) {
        update();
        mFrameCount = 0;
        mTotalTime = 0;
    }
}

void StatsDisplay::update() {
    mFps = mTotalTime > 0 ? mFrameCount / mTotalTime : 0;
    mMemory = native::system::System::totalMemory() * MEGABYTES_PER_BYTE;

    // mText starts as a string and is never set to null here, so it can be dereferenced.
    std::string& text = *mText;
    text.clear();
    text += "FPS: ";
    appendFigure(text, mFps);
    text += "\nMEM: ";
    appendFigure(text, mMemory);
    text += "\nDRW: ";
    // Its own two draws (background and text) are left out once frames were counted.
    appendInteger(text, mTotalTime > 0 ? std::int64_t{mDrawCount} - 2 : mDrawCount);
    mTextField->setText(mText);
}

void StatsDisplay::render(RenderSupport& support, double parentAlpha) {
    support.finishQuadBatch();
    Sprite::render(support, parentAlpha);
}

}  // namespace velmora::core
