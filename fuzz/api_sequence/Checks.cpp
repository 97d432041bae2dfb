#include "api_sequence/Checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "api_sequence/Nested.h"
#include "api_sequence/World.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/DisplayObject.h"
#include "velmora/display/DisplayObjectContainer.h"
#include "velmora/display/Sprite.h"
#include "velmora/display/Stage.h"
#include "velmora/extensions/PixelMaskDisplayObject.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/display3D/Context3D.h"
#include "velmora/text/TextField.h"

namespace api_sequence {

using velmora::core::Velmora;
using velmora::display::DisplayObject;
using velmora::display::DisplayObjectContainer;
using velmora::display::Sprite;

namespace {

// The back buffer is sampled on a grid of this step, at the cells' centres.
constexpr int GRID = 8;
constexpr int CELLS = STAGE_SIZE / GRID;

// What the last frame of an instance presented, sampled by its context's presenter.
struct Frame {
    std::weak_ptr<velmora::native::display3D::Context3D> installedOn;
    bool presented = false;
    std::uint64_t drawCallsBefore = 0;
    std::uint64_t drawCalls = 0;
    std::array<std::uint32_t, CELLS * CELLS> samples{};
    int width = 0;
    int height = 0;
};

// The instance's frames and the other instance's, each checked against its own tree.
Frame& frameOf(const Velmora& velmora) {
    static Frame main;
    static Frame other;
    return &velmora == world().other.get() ? other : main;
}

// What the stage's tree may draw, seen before a frame: whether it draws
// nothing at all, and the rectangles (stage space) that hold every pixel it
// draws, when that can be told.
struct Coverage {
    bool empty = true;
    bool known = true;
    // Without masks each leaf draws in at most one batch, so a frame makes
    // no more draw calls than there are leaves.
    bool countable = true;
    std::size_t leaves = 0;
    std::vector<velmora::geom::Rect2D> rects;
};

bool plain(const velmora::geom::Matrix2D& m) {
    const auto small = [](double v, double limit) {
        return std::isfinite(v) && std::abs(v) <= limit;
    };
    return small(m.a, 256) && small(m.b, 256) && small(m.c, 256) && small(m.d, 256) &&
           small(m.tx, 4096) && small(m.ty, 4096);
}

void cover(DisplayObject& stage, DisplayObject& object, Coverage& coverage, int depth) {
    if (depth > 32) {
        coverage.known = false;
        return;
    }
    if (object.mask() || object.filter()) {
        coverage.empty = false;
        coverage.countable = false;
    }
    // A text field builds its children while it draws, and their glyphs may
    // leave its box.
    if (object.filter() || dynamic_cast<velmora::extensions::PixelMaskDisplayObject*>(&object) ||
        dynamic_cast<velmora::text::TextField*>(&object)) {
        coverage.empty = false;
        coverage.known = false;
        coverage.countable = false;
        return;
    }
    if (&object != &stage && (!plain(object.matrix()) || !plain(object.transformationTo(&stage)))) {
        coverage.known = false;
    }
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        if (auto* sprite = dynamic_cast<Sprite*>(&object); sprite && sprite->isFlattened()) {
            coverage.empty = false;
            coverage.known = false;
        }
        for (int i = 0; i < container->numChildren(); ++i) {
            if (const auto child = container->getChildAt(i))
                cover(stage, *child, coverage, depth + 1);
        }
        return;
    }
    coverage.empty = false;
    ++coverage.leaves;
    const velmora::geom::Rect2D bounds = object.boundsIn(&stage);
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
        !std::isfinite(bounds.height)) {
        coverage.known = false;
        return;
    }
    coverage.rects.push_back(bounds);
}

// Whether the stage fills the back buffer: the viewport lies inside the native stage.
bool viewPortInside(const Velmora& velmora) {
    const auto& viewPort = velmora.viewPort();
    const auto& nativeStage = velmora.nativeStage();
    return viewPort && nativeStage && viewPort->x >= 0 && viewPort->y >= 0 &&
           viewPort->x + viewPort->width <= nativeStage->stageWidth() &&
           viewPort->y + viewPort->height <= nativeStage->stageHeight();
}

Coverage coverage(const Velmora& velmora) {
    Coverage c;
    const auto& stage = velmora.stage();
    // A refusal while measuring (an object disposed under the tree) leaves it unknown.
    if (!stage || fuzz::refused([&] { cover(*stage, *stage, c, 0); })) {
        c.known = false;
        c.empty = false;
    }
    if (!viewPortInside(velmora)) c.known = false;
    return c;
}

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0}) {
        const int x = static_cast<int>((a >> shift) & 0xFF);
        const int y = static_cast<int>((b >> shift) & 0xFF);
        if (x - y > 1 || y - x > 1) return false;
    }
    return true;
}

void checkFrame(const Velmora& velmora, const Coverage& before) {
    const Frame& f = frameOf(velmora);
    if (tracing()) {
        std::fprintf(stderr, " [frame presented %d, known %d, empty %d, %zu rects, %llu draws]",
                     f.presented, before.known, before.empty, before.rects.size(),
                     static_cast<unsigned long long>(f.drawCalls));
    }
    if (!f.presented || !before.known) return;
    const auto& stage = velmora.stage();
    const std::uint32_t clear = stage->color() & 0xFFFFFF;
    if (before.empty && f.drawCalls != 0) fault("a frame of an empty tree made draw calls");
    if (before.countable && f.drawCalls > before.leaves)
        fault("a frame made more draw calls than the tree has leaves");
    const double scaleX = f.width / double(stage->stageWidth());
    const double scaleY = f.height / double(stage->stageHeight());
    for (int j = 0; j < CELLS; ++j) {
        for (int i = 0; i < CELLS; ++i) {
            // The sampled pixel's centre, in stage units.
            const double px = (std::min(i * GRID + GRID / 2, f.width - 1) + 0.5) / scaleX;
            const double py = (std::min(j * GRID + GRID / 2, f.height - 1) + 0.5) / scaleY;
            bool covered = false;
            for (const auto& r : before.rects) {
                // A pixel or two of the GPU's rounding, in back-buffer pixels.
                const double marginX = 2 / scaleX;
                const double marginY = 2 / scaleY;
                if (px >= r.x - marginX && px <= r.x + r.width + marginX && py >= r.y - marginY &&
                    py <= r.y + r.height + marginY) {
                    covered = true;
                    break;
                }
            }
            if (!covered && !near(f.samples[j * CELLS + i], clear)) {
                std::fprintf(stderr, "pixel (%d, %d) is 0x%06x, the stage's colour 0x%06x\n",
                             i * GRID + GRID / 2, j * GRID + GRID / 2,
                             unsigned(f.samples[j * CELLS + i]), unsigned(clear));
                fault("a frame drew where the tree has nothing");
            }
        }
    }
}

// Samples every frame that the instance's context presents; installed again
// on each new context (after a lost one, or on a new instance).
void installPresenter(const Velmora& velmora) {
    Frame& into = frameOf(velmora);
    const auto& context = velmora.context();
    if (!context || into.installedOn.lock() == context) return;
    into.installedOn = context;
    const std::weak_ptr<velmora::native::display3D::Context3D> weakContext = context;
    context->setPresenter([weakContext, &into](std::span<const std::uint8_t> rgba,
                                               std::int32_t width, std::int32_t height) {
        Frame& f = into;
        f.presented = true;
        if (const auto presenting = weakContext.lock())
            f.drawCalls = presenting->counters().drawCalls - f.drawCallsBefore;
        f.width = width;
        f.height = height;
        for (int j = 0; j < CELLS; ++j) {
            for (int i = 0; i < CELLS; ++i) {
                const int x = std::min(i * GRID + GRID / 2, width - 1);
                const int y = std::min(j * GRID + GRID / 2, height - 1);
                const std::size_t at = (std::size_t(y) * width + x) * 4;
                f.samples[j * CELLS + i] = x >= 0 && y >= 0 && at + 2 < rgba.size()
                                               ? (std::uint32_t(rgba[at]) << 16 |
                                                  std::uint32_t(rgba[at + 1]) << 8 | rgba[at + 2])
                                               : 0;
            }
        }
    });
}

}  // namespace

void render(const std::shared_ptr<Velmora>& velmora) {
    installPresenter(*velmora);
    const Coverage before = coverage(*velmora);
    Frame& f = frameOf(*velmora);
    f.presented = false;
    const auto& context = velmora->context();
    f.drawCallsBefore = context ? context->counters().drawCalls : 0;
    const std::uint64_t disturbances = world().disturbances;
    if (fuzz::refused([&] {
            const FrameOfCalls check(velmora);
            // Before the frame begins nothing runs: all of the call is inside it.
            const Framing framing;
            velmora->render();
        }))
        return;
    if (world().disturbances != disturbances) {
        if (tracing()) std::fprintf(stderr, " [frame disturbed, not checked]");
        return;
    }
    checkFrame(*velmora, before);
}

// A frame or advance that begins on a working context makes its instance current.
FrameOfCalls::FrameOfCalls(std::shared_ptr<Velmora> velmora)
    : mInstance(std::move(velmora)), mRuns(mInstance && mInstance->contextValid()) {}

FrameOfCalls::~FrameOfCalls() {
    // The rest of the caller's code reaches its context through current():
    // code of other instances that ran inside the frame must have given it back.
    if (mRuns && !isDisposed(mInstance) && Velmora::current() != mInstance)
        fault("another instance is current after a frame");
}

bool presented() {
    return frameOf(instance()).presented;
}

void checkParents() {
    for (const auto& object : world().objects) {
        if (!object) continue;
        if (DisplayObjectContainer* parent = object->parent()) {
            if (!parent->contains(object) || parent->getChildIndex(object) < 0)
                fault("an object names a parent that does not hold it");
        }
    }
}

}  // namespace api_sequence
