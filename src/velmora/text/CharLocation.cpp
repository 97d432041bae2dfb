/*
 * Lends layout records and vectors in stack order: a count per pool rises with each loan and falls
 * when loans are taken back. A mark saves both counts and both pool sizes, so nested attempts can
 * each unwind to their own start.
 */
#include "velmora/text/CharLocation.h"

#include <algorithm>

#include "velmora/native/ClassState.h"
#include "velmora/text/BitmapChar.h"

namespace velmora::text {

// Entries are held by pointer, so lent addresses stay valid when the list reallocates.
std::vector<std::unique_ptr<CharLocation>> CharLocation::sInstances;
std::vector<std::unique_ptr<CharLocationVector>> CharLocation::sVectors;
std::size_t CharLocation::sInstancesLent = 0;
std::size_t CharLocation::sVectorsLent = 0;

namespace {

const bool registered = native::ClassState::addResetHook([] { CharLocation::rechargePool(); });

// Frees the entries past the first `count` (erasing allocates nothing).
template <class Entry>
void shrinkTo(std::vector<Entry>& pool, std::size_t count) noexcept {
    // A pool already shorter than count stays as it is; begin() + count would pass its end.
    if (count < pool.size())
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(count), pool.end());
}

}  // namespace

CharLocation* CharLocation::reset(const std::shared_ptr<BitmapChar>& value) {
    glyph = value;
    return this;
}

CharLocation* CharLocation::instanceFromPool(const std::shared_ptr<BitmapChar>& glyph) {
    (void)registered;
    if (sInstancesLent == sInstances.size())
        sInstances.push_back(std::make_unique<CharLocation>(nullptr));
    return sInstances[sInstancesLent++]->reset(glyph);
}

CharLocationVector* CharLocation::vectorFromPool() {
    if (sVectorsLent == sVectors.size()) sVectors.push_back(std::make_unique<CharLocationVector>());
    CharLocationVector* result = sVectors[sVectorsLent++].get();
    // Clearing keeps the capacity, so refilling a warm vector to its earlier length allocates
    // nothing.
    result->clear();
    return result;
}

void CharLocation::rechargePool() noexcept {
    rechargeSince(Mark{0, 0, 0, 0});
}

CharLocation::Mark CharLocation::mark() noexcept {
    return {sInstancesLent, sVectorsLent, sInstances.size(), sVectors.size()};
}

void CharLocation::rechargeSince(const Mark& before) noexcept {
    // Dropping the glyph ends the record's share in its ownership. Counts already at or below the
    // mark stay put.
    for (; sInstancesLent > before.instancesLent; --sInstancesLent)
        sInstances[sInstancesLent - 1]->glyph = nullptr;
    for (; sVectorsLent > before.vectorsLent; --sVectorsLent)
        sVectors[sVectorsLent - 1]->clear();
}

void CharLocation::restore(const Mark& before) noexcept {
    // Lowers the counts that the limits below read. Marked at 3 lent of 5, then 7 of 7: back to 3
    // lent, 5 kept.
    rechargeSince(before);
    // A recharge in between may have taken back more than the mark lent:
    // never free what is still lent.
    shrinkTo(sInstances, std::max(before.instances, sInstancesLent));
    shrinkTo(sVectors, std::max(before.vectors, sVectorsLent));
}

}  // namespace velmora::text
