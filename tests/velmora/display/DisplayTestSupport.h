// Display objects that the drawing tests place on their stages, deep chains
// of sprites, and sprites that record the order in which they go.
//
//   sprite->addChild(displaytest::quadAt(10, 20, 4, 4, 0xFF0000));
//   Sprite* bottom = nullptr;
//   auto root = displaytest::deepChain(20000, [] { return std::make_shared<Sprite>(); }, bottom);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"

namespace displaytest {

// A quad of w × h in one colour with its top left corner at (x, y).
inline std::shared_ptr<velmora::display::Quad> quadAt(double x, double y, double w, double h,
                                                      std::uint32_t color,
                                                      bool premultiplied = true) {
    auto quad = std::make_shared<velmora::display::Quad>(w, h, color, premultiplied);
    quad->setX(x);
    quad->setY(y);
    return quad;
}

// A chain of depth sprites from make (called top to bottom), each the only
// child of the one above; bottom is set to the last one. Halves are chained
// on their own and then joined: each join checks and notifies along paths no
// longer than the two halves, so a chain takes depth × log(depth) steps where
// one add at a time would take depth².
inline std::shared_ptr<velmora::display::Sprite> deepChain(
    int depth, const std::function<std::shared_ptr<velmora::display::Sprite>()>& make,
    velmora::display::Sprite*& bottom) {
    constexpr int SHORT = 64;
    if (depth <= SHORT) {
        std::shared_ptr<velmora::display::Sprite> root = make();
        bottom = root.get();
        for (int made = 1; made < depth; ++made) {
            auto next = make();
            bottom->addChild(next);
            bottom = next.get();
        }
        return root;
    }
    auto root = deepChain(depth / 2, make, bottom);
    velmora::display::Sprite* upperBottom = bottom;
    auto lower = deepChain(depth - depth / 2, make, bottom);
    upperBottom->addChild(lower);
    return root;
}

// A sprite that records its index when it goes, negated when its parent
// link still stood then.
class RecordingSprite : public velmora::display::Sprite {
public:
    RecordingSprite(int index, std::vector<int>& order) : mIndex(index), mOrder(order) {}
    ~RecordingSprite() override { mOrder.push_back(parent() == nullptr ? mIndex : -1 - mIndex); }

private:
    int mIndex;
    std::vector<int>& mOrder;
};

}  // namespace displaytest
