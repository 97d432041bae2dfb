/*
 * Owns the stage and turns what the application draws into one RGBA picture. A listener on each
 * GPU layer gives a newly created context a presenter, which copies presented frames into
 * mLayerFrames; composeFrame() later paints the stage colour, those copies and the overlay, in
 * that order. The static run() fixes the order of a whole run: construct, start, drive, finish.
 * One index ties a layer in the stage's list to its entries in mLayerFrames and mContextListeners.
 */
#include "velmora/native/runner/Runner.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/Class.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/Number.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/display/BitmapData.h"
#include "velmora/native/display/DisplayObject.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display/Stage3D.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/runner/RunEndChecks.h"
#include "velmora/native/utils/EventLoop.h"
#include "velmora/native/utils/UncaughtErrors.h"
#include "velmora/native/utils/describeError.h"

namespace velmora::native::runner {

using utils::UncaughtErrors;

Runner::Runner(std::int32_t width, std::int32_t height)
    : mStage(std::make_shared<display::Stage>(width, height)),
      mDriver(mStage),
      mInput(mStage),
      mUncaughtBefore(UncaughtErrors::count()) {
    const auto& layers = mStage->stage3Ds();
    mLayerFrames.resize(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // Before every listener of the layer: one that stops the event (a
        // negotiation refusing a driver) hides it only from those after it.
        mContextListeners.push_back(Function::of([this, i] { onContextCreated(i); }));
        layers[i]->addEventListener(events::Event::CONTEXT3D_CREATE, mContextListeners.back(),
                                    false, INT_MAX);
    }
}

// The listeners and presenters capture this runner, while stage() may have given others a share of
// the stage that outlives it, so both are detached before the members go.
Runner::~Runner() {
    const auto& layers = mStage->stage3Ds();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        layers[i]->removeEventListener(events::Event::CONTEXT3D_CREATE, mContextListeners[i]);
        if (const auto& context = layers[i]->context3D()) context->setPresenter(nullptr);
    }
}

int Runner::run(const std::shared_ptr<Class>& mainClass, std::int32_t width, std::int32_t height,
                std::ostream& errors, const std::function<void(Runner&)>& drive,
                std::string_view picture) {
    // The outer catch covers the constructor, drive and finish; a failed start has its own, to add
    // the prefix. When drive throws, finish is skipped and its findings are not printed.
    try {
        Runner runner(width, height);
        try {
            runner.start(mainClass);
        } catch (...) {
            errors << "The application failed to start: "
                   << utils::describeError(std::current_exception()) << '\n';
            return 1;
        }
        drive(runner);
        return runner.finish(errors, picture);
    } catch (...) {
        errors << utils::describeError(std::current_exception()) << '\n';
        return 1;
    }
}

int Runner::finish(std::ostream& errors, std::string_view picture) const {
    const std::vector<std::string> findings = RunEndChecks::findings(picture);
    int status = 0;
    for (const std::string& line : findings) {
        errors << line << '\n';
        status = 1;
    }
    if (const auto& fatal = UncaughtErrors::fatalError()) {
        errors << "Fatal error: " << *fatal << '\n';
        status = 1;
    }
    // A class-state reset since the runner was made starts the count again.
    const std::uint64_t now = UncaughtErrors::count();
    // With 5 errors before and 8 now, this run had 3; with 5 before and 2 now, the count has
    // started again and 2 is reported.
    if (const std::uint64_t uncaught = now >= mUncaughtBefore ? now - mUncaughtBefore : now;
        uncaught > 0) {
        errors << "The run reported " << uncaught << " uncaught error" << (uncaught == 1 ? "" : "s")
               << ": " << picture << " may not show the scene\n";
        status = 1;
    }
    return status;
}

bool Runner::deliver(const WindowEvent& event) {
    return UncaughtErrors::guard([&] { mInput.deliver(event); });
}

void Runner::onContextCreated(std::size_t layer) {
    const auto& context = mStage->stage3Ds()[layer]->context3D();
    if (!context) return;
    context->setPresenter(
        [this, layer](std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height) {
            // Copying into the layer's own buffer lets composeFrame() draw the last frame again
            // when the layer has presented nothing new.
            LayerFrame& frame = mLayerFrames[layer];
            frame.rgba.assign(rgba.begin(), rgba.end());
            frame.width = width;
            frame.height = height;
            ++mPresented;
        });
}

void Runner::start(const std::shared_ptr<Class>& mainClass) {
    if (!mainClass) throw TypeError::nullReference();
    if (mMainObject) throw IllegalOperationError("The runner has started its main object already");
    // The cast gives null for a null instance as well as for an object of another type, so both
    // end in the same error below.
    auto object = std::dynamic_pointer_cast<display::DisplayObject>(mainClass->newInstance());
    if (!object) throw ArgumentError("Invalid main class: " + mainClass->name());
    try {
        mStage->addChild(object);
    } catch (...) {
        // A listener of "addedToStage" failed: the application did not start.
        if (object->parent() == mStage.get())
            UncaughtErrors::guard([&] { mStage->removeChild(object); });
        // Passes on the error of addChild; one raised by the removal stays in the guard and does
        // not replace it.
        throw;
    }
    // Set only once addChild has succeeded, so a failed start leaves it null and start() may be
    // tried again.
    mMainObject = std::move(object);
}

void Runner::runFrame() {
    if (UncaughtErrors::guard([&] { mDriver.runFrame(); })) return;
    // The frame ended at the error: the timers that are due still run. A
    // timer leaves the loop before it is called, so each failed turn leaves
    // fewer; the bound holds off a failing timer that sets itself again.
    for (int turn = 0; turn < MAX_TIMER_TURNS_AFTER_ERROR; ++turn) {
        // If the first of three due timers fails, turn 0 ends there and turn 1 runs the other two.
        if (UncaughtErrors::guard([] { utils::EventLoop::runDueTimers(); })) return;
    }
}

void Runner::blit(const LayerFrame& frame, double x, double y, std::int32_t width,
                  std::int32_t height) {
    // The layer's corner in whole pixels; far-off positions simply miss.
    const double left = std::round(x), top = std::round(y);
    // Written as a negation so that a NaN position, which fails the comparisons, returns too. Past
    // this test the corner lies within the stage and frame sizes, which keeps the casts to
    // integers in range.
    if (!(left < width && top < height && left > -double(frame.width) &&
          top > -double(frame.height))) {
        return;
    }
    const auto dx = static_cast<std::int32_t>(left), dy = static_cast<std::int32_t>(top);
    // Clips the layer to the stage: a layer 100 wide at x = -30 on a stage 80 wide gives x0 = 0
    // and x1 = min(80, 70) = 70, so each row copies 70 pixels starting at source column 0 - (-30)
    // = 30.
    const std::int32_t x0 = std::max(0, dx), x1 = std::min(width, dx + frame.width);
    const std::int32_t y0 = std::max(0, dy), y1 = std::min(height, dy + frame.height);
    for (std::int32_t row = y0; row < y1; ++row) {
        const std::uint8_t* source =
            frame.rgba.data() + (std::size_t(row - dy) * frame.width + (x0 - dx)) * 4;
        // A plain copy, alpha included: a later layer replaces what lies under it instead of
        // blending.
        std::memcpy(mFrame.data() + (std::size_t(row) * width + x0) * 4, source,
                    std::size_t(x1 - x0) * 4);
    }
}

std::span<const std::uint8_t> Runner::composeFrame() {
    const std::int32_t width = mStage->stageWidth(), height = mStage->stageHeight();
    if (width <= 0 || height <= 0) return {};
    mFrame.resize(std::size_t(width) * height * 4);
    const std::uint32_t color = mStage->color();
    // Splits the colour into bytes from the top down: 0x336699 becomes 33 66 99 FF in hexadecimal.
    const std::uint8_t background[4] = {std::uint8_t(color >> 16), std::uint8_t(color >> 8),
                                        std::uint8_t(color), 0xFF};
    // The buffer still holds the previous picture, so it is repainted in full; otherwise old
    // pixels would show wherever no layer covers them.
    for (std::size_t i = 0; i < mFrame.size(); i += 4)
        std::memcpy(&mFrame[i], background, 4);
    const auto& layers = mStage->stage3Ds();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (mLayerFrames[i].width > 0) {
            blit(mLayerFrames[i], layers[i]->x(), layers[i]->y(), width, height);
        }
    }
    mCompositor.compose(*mStage, mFrame, width, height);
    return mFrame;
}

std::shared_ptr<display::BitmapData> Runner::composeBitmap() {
    const std::span<const std::uint8_t> rgba = composeFrame();
    // A side of 0 is refused here, before the loop could index the empty span.
    auto bitmap = std::make_shared<display::BitmapData>(mStage->stageWidth(), mStage->stageHeight(),
                                                        false, 0);
    std::span<std::uint32_t> pixels = bitmap->mutablePixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        // Alpha is forced to 0xFF instead of being read from p[3], because the composed alpha is
        // not kept up: bytes 33 66 99 become 0xFF336699.
        pixels[i] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    return bitmap;
}

}  // namespace velmora::native::runner
