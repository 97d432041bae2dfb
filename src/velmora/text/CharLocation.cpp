#include "velmora/text/CharLocation.h"

#include "native/ClassState.h"
#include "velmora/text/BitmapChar.h"

namespace velmora::text {

std::vector<std::unique_ptr<CharLocation>> CharLocation::sInstancePool;
std::vector<std::unique_ptr<CharLocationVector>> CharLocation::sVectorPool;
std::vector<std::unique_ptr<CharLocation>> CharLocation::sInstanceLoan;
std::vector<std::unique_ptr<CharLocationVector>> CharLocation::sVectorLoan;

namespace {
const bool registered = native::ClassState::addResetHook([] { CharLocation::rechargePool(); });
}  // namespace

CharLocation* CharLocation::reset(const std::shared_ptr<BitmapChar>& value) {
    glyph = value;
    return this;
}

CharLocation* CharLocation::instanceFromPool(const std::shared_ptr<BitmapChar>& glyph) {
    (void)registered;
    std::unique_ptr<CharLocation> record;
    if (sInstancePool.empty()) {
        record = std::make_unique<CharLocation>(nullptr);
    } else {
        record = std::move(sInstancePool.back());
        sInstancePool.pop_back();
    }
    CharLocation* result = record->reset(glyph);
    sInstanceLoan.push_back(std::move(record));
    return result;
}

CharLocationVector* CharLocation::vectorFromPool() {
    std::unique_ptr<CharLocationVector> vector;
    if (sVectorPool.empty()) {
        vector = std::make_unique<CharLocationVector>();
    } else {
        vector = std::move(sVectorPool.back());
        sVectorPool.pop_back();
    }
    vector->clear();
    CharLocationVector* result = vector.get();
    sVectorLoan.push_back(std::move(vector));
    return result;
}

void CharLocation::rechargePool() {
    while (!sInstanceLoan.empty()) {
        auto record = std::move(sInstanceLoan.back());
        sInstanceLoan.pop_back();
        record->glyph = nullptr;
        sInstancePool.push_back(std::move(record));
    }
    while (!sVectorLoan.empty()) {
        auto vector = std::move(sVectorLoan.back());
        sVectorLoan.pop_back();
        vector->clear();
        sVectorPool.push_back(std::move(vector));
    }
}

}  // namespace velmora::text
