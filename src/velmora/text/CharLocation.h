// One placed glyph of a bitmap-font layout, and the pools that the layout
// takes its records and vectors from so that it allocates nothing once they
// are warm. Everything handed out stays on loan until rechargePool().
//
//   auto* line = CharLocation::vectorFromPool();
//   line->push_back(CharLocation::instanceFromPool(glyph));
//   ...                                   // read the records
//   CharLocation::rechargePool();         // all of it back; pointers now stale
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace velmora::text {

class BitmapChar;
class CharLocation;

using CharLocationVector = std::vector<CharLocation*>;

class CharLocation {
public:
    explicit CharLocation(std::shared_ptr<BitmapChar> glyph) : glyph(std::move(glyph)) {}
    virtual ~CharLocation() = default;

    // The glyph; null while the record is in the pool.
    std::shared_ptr<BitmapChar> glyph;
    // Font units to box units, set when the layout ends.
    double scale = 1;
    // The glyph image's top-left corner (font units during the layout, box
    // units in its result).
    double x = 0;
    double y = 0;

    // A pooled record holding glyph (x, y and scale as a previous use left them).
    static CharLocation* instanceFromPool(const std::shared_ptr<BitmapChar>& glyph);
    // A pooled, empty vector.
    static CharLocationVector* vectorFromPool();
    // Takes back every record and vector on loan, whoever took them.
    static void rechargePool();

    static std::size_t instancesOnLoan() { return sInstanceLoan.size(); }
    static std::size_t vectorsOnLoan() { return sVectorLoan.size(); }
    static std::size_t instancesInPool() { return sInstancePool.size(); }
    static std::size_t vectorsInPool() { return sVectorPool.size(); }

private:
    CharLocation* reset(const std::shared_ptr<BitmapChar>& value);

    static std::vector<std::unique_ptr<CharLocation>> sInstancePool;
    static std::vector<std::unique_ptr<CharLocationVector>> sVectorPool;
    static std::vector<std::unique_ptr<CharLocation>> sInstanceLoan;
    static std::vector<std::unique_ptr<CharLocationVector>> sVectorLoan;
};

}  // namespace velmora::text
