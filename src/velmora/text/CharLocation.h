// One placed glyph of a bitmap-font layout, and the pools that the layout
// takes its records and vectors from so that it allocates nothing once they
// are warm. Everything handed out stays on loan until rechargePool().
//
//   auto* line = CharLocation::vectorFromPool();
//   line->push_back(CharLocation::instanceFromPool(glyph));
//   ...                                   // read the records
//   CharLocation::rechargePool();         // all of it back; pointers now stale
//
// A layout that retries or fails takes back only its own share:
//
//   const auto before = CharLocation::mark();
//   ...                                   // an attempt
//   CharLocation::rechargeSince(before);  // the next attempt reuses the same records
//   CharLocation::restore(before);        // on failure: lent and made since, gone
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
    explicit CharLocation(std::shared_ptr<BitmapChar> initialGlyph)
        : glyph(std::move(initialGlyph)) {}
    virtual ~CharLocation() = default;

    // The glyph; null while the record is in the pool.
    std::shared_ptr<BitmapChar> glyph;
    // Font units to box units, set when the layout ends.
    double scale = 1;
    // The glyph image's top-left corner (font units during the layout, box
    // units in its result).
    double x = 0;
    double y = 0;

    // How much the pools had lent and held at one moment.
    struct Mark {
        std::size_t instancesLent;
        std::size_t vectorsLent;
        std::size_t instances;
        std::size_t vectors;
    };

    // A pooled record holding glyph (x, y and scale as a previous use left them).
    static CharLocation* instanceFromPool(const std::shared_ptr<BitmapChar>& glyph);
    // A pooled, empty vector.
    static CharLocationVector* vectorFromPool();
    // Takes back every record and vector on loan, whoever took them.
    static void rechargePool() noexcept;

    static Mark mark() noexcept;
    // Takes back what was lent after the mark; the next ones lent are the
    // same records and vectors again.
    static void rechargeSince(const Mark& before) noexcept;
    // Takes back what was lent after the mark and frees the records and
    // vectors made since, so that the pools are as they were then.
    static void restore(const Mark& before) noexcept;

    static std::size_t instancesOnLoan() { return sInstancesLent; }
    static std::size_t vectorsOnLoan() { return sVectorsLent; }
    static std::size_t instancesInPool() { return sInstances.size() - sInstancesLent; }
    static std::size_t vectorsInPool() { return sVectors.size() - sVectorsLent; }

private:
    CharLocation* reset(const std::shared_ptr<BitmapChar>& value);

    // Each pool is one list: its first entries are on loan, the rest ready.
    // Lending and taking back thus move a count, never an entry, and taking
    // back cannot fail.
    static std::vector<std::unique_ptr<CharLocation>> sInstances;
    static std::vector<std::unique_ptr<CharLocationVector>> sVectors;
    static std::size_t sInstancesLent;
    static std::size_t sVectorsLent;
};

}  // namespace velmora::text
