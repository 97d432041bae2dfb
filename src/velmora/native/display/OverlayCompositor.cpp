/*
 * Flattens the stage's display tree into pairs of object and revision, and draws the layer anew
 * only when that list or the frame size differs from what the layer was drawn for. The redraw also
 * finds the box of non-zero pixels, and the blend then visits that box alone. Layer, box and lists
 * are kept from call to call.
 */
#include "velmora/native/display/OverlayCompositor.h"

#include <algorithm>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/utils/ScopeGuard.h"

namespace velmora::native::display {

// Goes depth first, parents before children, so order counts as well as revisions: swapping
// siblings A and B turns stage, A, B into stage, B, A and forces a redraw. The listed pointers are
// only compared, never followed.
void OverlayCompositor::list(const DisplayObject& object) {
    mCurrent.push_back({&object, object.revision()});
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children())
            list(*child);
    }
}

void OverlayCompositor::redraw(const Stage& stage) {
    ++mRedraws;
    mLayer.assign(static_cast<std::size_t>(mWidth) * mHeight, 0);
    const PixelCanvas canvas{mLayer.data(), mWidth, mHeight, mWidth};
    mRenderer.render(canvas, stage, geom::Matrix(), nullptr, false);
    // The box starts inside out, so a layer without drawn pixels leaves it empty and the blend
    // loops do not run.
    mLeft = mWidth, mTop = mHeight, mRight = 0, mBottom = 0;
    for (std::int32_t y = 0; y < mHeight; ++y) {
        const std::uint32_t* row = canvas.row(y);
        for (std::int32_t x = 0; x < mWidth; ++x) {
            if (row[x] == 0) continue;
            // Right and bottom are exclusive: a lone pixel at column 5, row 3 gives columns 5 to 6
            // and rows 3 to 4.
            mLeft = std::min(mLeft, x), mRight = std::max(mRight, x + 1);
            mTop = std::min(mTop, y), mBottom = std::max(mBottom, y + 1);
        }
    }
}

void OverlayCompositor::compose(const Stage& stage, std::span<std::uint8_t> rgba,
                                std::int32_t width, std::int32_t height) {
    // Dividing the byte count avoids an overflowing product: 1,920,000 bytes / 4 / 800 leaves room
    // for 600 rows.
    if (width <= 0 || height <= 0 ||
        rgba.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
        throw ArgumentError("Invalid frame of " + std::to_string(rgba.size()) + " bytes for " +
                            std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
    // The layer, its size and the lists are this call's until it ends.
    if (mComposing)
        throw IllegalOperationError("An overlay cannot be composed while it is being composed");
    mComposing = true;
    const utils::ScopeGuard composed([this]() noexcept { mComposing = false; });
    if (stage.children().empty()) {
        // A listing holds at least the stage itself, so it differs from this empty list and the
        // next child brings a redraw.
        mDrawn.clear();
        return;
    }
    mCurrent.clear();
    list(stage);
    if (width != mWidth || height != mHeight || mCurrent != mDrawn) {
        mWidth = width, mHeight = height;
        redraw(stage);
        // The list was taken before drawing, so a revision that rises while user code draws still
        // differs on the next frame.
        mDrawn.swap(mCurrent);
        mCurrent.reserve(mDrawn.capacity());  // the next frames list without growing
    }
    // The layer goes over the frame: frame = layer + frame x (1 - layer alpha).
    for (std::int32_t y = mTop; y < mBottom; ++y) {
        const std::uint32_t* layer = mLayer.data() + static_cast<std::size_t>(y) * mWidth;
        std::uint8_t* frame = rgba.data() + (static_cast<std::size_t>(y) * width + mLeft) * 4;
        for (std::int32_t x = mLeft; x < mRight; ++x, frame += 4) {
            const std::uint32_t pixel = layer[x];
            if (pixel == 0) continue;
            const std::uint32_t rest = 255 - (pixel >> 24);
            const std::uint32_t channels[4] = {pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF,
                                               pixel >> 24};
            for (int c = 0; c < 4; ++c) {
                // Adding 127 rounds the division to the nearest value. Layer red 64 with alpha 128
                // over frame red 200 gives 64 + (200 x 127 + 127) / 255 = 164. A premultiplied
                // channel is at most its alpha, so the sum stays within 255.
                frame[c] = static_cast<std::uint8_t>(channels[c] + (frame[c] * rest + 127) / 255);
            }
        }
    }
}

}  // namespace velmora::native::display
