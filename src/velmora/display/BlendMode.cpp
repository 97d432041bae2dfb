#include "velmora/display/BlendMode.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/RangeError.h"

namespace velmora::display {

namespace {

using native::display3D::Context3DBlendFactor;

// Names in the order of their ids; the built-in modes first, so that AUTO_ID
// and NORMAL_ID are fixed.
struct Names {
    std::map<std::string, BlendMode::Id, std::less<>> ids;
    std::size_t count = 0;
};

// Per id, index 0 for straight alpha, 1 for premultiplied alpha.
using EntryTable = std::array<std::vector<BlendMode::Entry>, 2>;

struct Registry {
    Names names;
    EntryTable entries;
};

BlendMode::Id intern(Registry& r, std::string_view name) {
    const auto found = r.names.ids.find(name);
    if (found != r.names.ids.end()) return found->second;
    if (r.names.count >= BlendMode::OTHER) throw native::RangeError("Too many blend modes");
    const auto id = static_cast<BlendMode::Id>(r.names.count++);
    r.names.ids.emplace(std::string(name), id);
    for (auto& table : r.entries)
        table.resize(r.names.count);
    return id;
}

BlendMode::Entry entry(std::string_view source, std::string_view destination) {
    BlendMode::Entry e;
    e.names = std::make_shared<const BlendMode::Factors>(
        BlendMode::Factors{std::string(source), std::string(destination)});
    // A wrong name stays unparsed: the context refuses it when it is used.
    try {
        e.source = Context3DBlendFactor::parse(source);
        e.destination = Context3DBlendFactor::parse(destination);
        e.parsed = true;
    } catch (const native::ArgumentError&) {
        e.parsed = false;
    }
    return e;
}

void fillBuiltIn(Registry& r) {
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
    intern(r, BlendMode::AUTO);
    for (auto& table : r.entries)
        for (auto& e : table)
            e = BlendMode::Entry{};
    for (const Row& row : rows) {
        const BlendMode::Id id = intern(r, row.mode);
        r.entries[0][id] = entry(row.straightSource, row.straightDestination);
        r.entries[1][id] = entry(row.premultipliedSource, row.premultipliedDestination);
    }
}

// Registrations change the entries for the rest of the run; the reset hook
// brings back the built-in modes alone (the ids stay).
Registry& registry() {
    static Registry r;
    static const bool filled = [] {
        fillBuiltIn(r);
        return native::ClassState::addResetHook([] { fillBuiltIn(r); });
    }();
    (void)filled;
    return r;
}

const BlendMode::Entry* find(Registry& r, std::string_view mode, bool premultipliedAlpha) {
    const auto found = r.names.ids.find(mode);
    if (found == r.names.ids.end()) return nullptr;
    const BlendMode::Entry& e = r.entries[premultipliedAlpha ? 1 : 0][found->second];
    return e.names ? &e : nullptr;
}

}  // namespace

static_assert(BlendMode::MAX_IDS < BlendMode::OTHER);

std::shared_ptr<const BlendMode::Factors> BlendMode::getBlendFactors(std::string_view mode,
                                                                     bool premultipliedAlpha) {
    const Entry* e = find(registry(), mode, premultipliedAlpha);
    if (!e) throw native::ArgumentError("Invalid blend mode");
    return e->names;
}

void BlendMode::register_(std::string_view name, std::string_view sourceFactor,
                          std::string_view destFactor, bool premultipliedAlpha) {
    Registry& r = registry();
    // A registered name always has an id of its own, past MAX_IDS too.
    const Id id = intern(r, name);
    r.entries[premultipliedAlpha ? 1 : 0][id] = entry(sourceFactor, destFactor);
    Entry& other = r.entries[premultipliedAlpha ? 0 : 1][id];
    if (!other.names) other = entry(sourceFactor, destFactor);
}

BlendMode::Id BlendMode::idOf(std::string_view name) {
    Registry& r = registry();
    const auto found = r.names.ids.find(name);
    if (found != r.names.ids.end()) return found->second;
    // Names set but never registered cannot grow the table without bound.
    if (r.names.count >= MAX_IDS) return OTHER;
    return intern(r, name);
}

const BlendMode::Entry* BlendMode::entryOf(Id id, std::string_view name, bool premultipliedAlpha) {
    Registry& r = registry();
    if (id == OTHER) return find(r, name, premultipliedAlpha);
    const Entry& e = r.entries[premultipliedAlpha ? 1 : 0][id];
    return e.names ? &e : nullptr;
}

}  // namespace velmora::display
