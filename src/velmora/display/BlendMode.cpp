#include "velmora/display/BlendMode.h"

#include <array>
#include <functional>
#include <map>

#include "native/ArgumentError.h"
#include "native/ClassState.h"
#include "native/display3D/Context3DBlendFactor.h"

namespace velmora::display {

namespace {

using native::display3D::Context3DBlendFactor;
using FactorMap = std::map<std::string, std::shared_ptr<const BlendMode::Factors>, std::less<>>;

// Index 0 for straight alpha, 1 for premultiplied alpha.
using FactorTables = std::array<FactorMap, 2>;

std::shared_ptr<const BlendMode::Factors> pair(std::string_view source,
                                               std::string_view destination) {
    return std::make_shared<const BlendMode::Factors>(
        BlendMode::Factors{std::string(source), std::string(destination)});
}

void fillBuiltIn(FactorTables& tables) {
    struct Row {
        const char* mode;
        const char* straightSource;
        const char* straightDestination;
        const char* premultipliedSource;
        const char* premultipliedDestination;
    };
    using F = Context3DBlendFactor;
    const Row rows[] = {
        {BlendMode::NONE, F::ONE, F::ZERO, F::ONE, F::ZERO},
        {BlendMode::NORMAL, F::SOURCE_ALPHA, F::ONE_MINUS_SOURCE_ALPHA, F::ONE,
         F::ONE_MINUS_SOURCE_ALPHA},
        // Straight "add" weighs the destination by its own alpha, not by one.
        {BlendMode::ADD, F::SOURCE_ALPHA, F::DESTINATION_ALPHA, F::ONE, F::ONE},
        {BlendMode::MULTIPLY, F::DESTINATION_COLOR, F::ONE_MINUS_SOURCE_ALPHA, F::DESTINATION_COLOR,
         F::ONE_MINUS_SOURCE_ALPHA},
        {BlendMode::SCREEN, F::SOURCE_ALPHA, F::ONE, F::ONE, F::ONE_MINUS_SOURCE_COLOR},
        {BlendMode::ERASE, F::ZERO, F::ONE_MINUS_SOURCE_ALPHA, F::ZERO, F::ONE_MINUS_SOURCE_ALPHA},
        {BlendMode::MASK, F::ZERO, F::SOURCE_ALPHA, F::ZERO, F::SOURCE_ALPHA},
        {BlendMode::BELOW, F::ONE_MINUS_DESTINATION_ALPHA, F::DESTINATION_ALPHA,
         F::ONE_MINUS_DESTINATION_ALPHA, F::DESTINATION_ALPHA},
    };
    for (auto& table : tables)
        table.clear();
    for (const Row& row : rows) {
        tables[0][row.mode] = pair(row.straightSource, row.straightDestination);
        tables[1][row.mode] = pair(row.premultipliedSource, row.premultipliedDestination);
    }
}

// Registrations change the tables for the rest of the run; the reset hook
// brings back the built-in modes alone.
FactorTables& tables() {
    static FactorTables t;
    static const bool filled = [] {
        fillBuiltIn(t);
        return native::ClassState::addResetHook([] { fillBuiltIn(t); });
    }();
    (void)filled;
    return t;
}

}  // namespace

std::shared_ptr<const BlendMode::Factors> BlendMode::getBlendFactors(std::string_view mode,
                                                                     bool premultipliedAlpha) {
    const FactorMap& table = tables()[premultipliedAlpha ? 1 : 0];
    const auto entry = table.find(mode);
    if (entry == table.end()) throw native::ArgumentError("Invalid blend mode");
    return entry->second;
}

void BlendMode::register_(std::string_view name, std::string_view sourceFactor,
                          std::string_view destFactor, bool premultipliedAlpha) {
    auto& t = tables();
    FactorMap& given = t[premultipliedAlpha ? 1 : 0];
    FactorMap& other = t[premultipliedAlpha ? 0 : 1];
    const std::string key(name);
    given.insert_or_assign(key, pair(sourceFactor, destFactor));
    if (!other.contains(key)) other.emplace(key, pair(sourceFactor, destFactor));
}

}  // namespace velmora::display
