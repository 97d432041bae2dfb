// Lays the native stage's display list (the overlay) over a presented frame.
// The overlay is drawn by the DisplayListRenderer into a layer of the
// frame's size only when something in it changed (objects compared by their
// revision stamps); otherwise the kept layer is laid over the frame again,
// within the box of its drawn pixels, without allocating. A stage without
// children costs nothing.
//
//   native::display::OverlayCompositor compositor;
//   context->setPresenter([&](std::span<const std::uint8_t> rgba, int w, int h) {
//       frame.assign(rgba.begin(), rgba.end());
//       compositor.compose(*stage, frame, w, h);
//   });
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "velmora/native/display/DisplayListRenderer.h"

namespace velmora::native::display {

class DisplayObject;
class Stage;

class OverlayCompositor {
public:
    // The frame holds width x height pixels of premultiplied RGBA, rows from
    // the top (as Context3D presents them). A size of 0 or less, or a frame
    // with fewer than width x height x 4 bytes, is an ArgumentError. The
    // drawing runs user code (filters, text layouts); a compose that it
    // starts on this compositor is an IllegalOperationError.
    void compose(const Stage& stage, std::span<std::uint8_t> rgba, std::int32_t width,
                 std::int32_t height);

    // How many times the layer was drawn anew (for tests and benchmarks).
    std::uint64_t redraws() const { return mRedraws; }

private:
    struct Seen {
        const DisplayObject* object;
        std::uint64_t revision;
        bool operator==(const Seen&) const = default;
    };
    void list(const DisplayObject& object);
    void redraw(const Stage& stage);

    DisplayListRenderer mRenderer;
    std::vector<std::uint32_t> mLayer;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::vector<Seen> mDrawn;    // the objects that the layer shows
    std::vector<Seen> mCurrent;  // the objects now, listed each frame
    // The box of the layer's drawn pixels: columns [left, right), rows [top, bottom).
    std::int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
    std::uint64_t mRedraws = 0;
    bool mComposing = false;
};

}  // namespace velmora::native::display
