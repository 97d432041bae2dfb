// Named blend modes: how the colour that a quad writes combines with the
// colour already in the target (source × source factor + destination ×
// destination factor). Each mode has one factor pair for straight and one for
// premultiplied alpha. "auto" is no mode: an object with it keeps the mode of
// its parent, so it has no factors. Applications may add or change modes.
//
//   auto factors = BlendMode::getBlendFactors(BlendMode::NORMAL);   // premultiplied
//   context->setBlendFactors(factors->source, factors->destination);
//   BlendMode::register_("lighten", "one", "one");
//
// The drawing path works with ids: idOf resolves a name once (when an
// object's mode is set), and the render support compares ids and fetches the
// factor pair as the context's enums by id.
//
//   const BlendMode::Id id = BlendMode::idOf("add");
//   const BlendMode::Entry* entry = BlendMode::entryOf(id, "add", true);   // null: not registered
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "velmora/native/display3D/Context3DBlendFactor.h"

namespace velmora::display {

class BlendMode {
public:
    BlendMode() = delete;

    static constexpr const char* AUTO = "auto";
    static constexpr const char* NONE = "none";
    static constexpr const char* NORMAL = "normal";
    static constexpr const char* ADD = "add";
    static constexpr const char* MULTIPLY = "multiply";
    static constexpr const char* SCREEN = "screen";
    static constexpr const char* ERASE = "erase";
    static constexpr const char* MASK = "mask";
    static constexpr const char* BELOW = "below";

    // Blend-factor names of the GPU context
    // (native::display3D::Context3DBlendFactor).
    struct Factors {
        std::string source;
        std::string destination;
    };

    // The stored pair for the mode (an exact, case-sensitive name); the same
    // object on every call until the mode is registered again. A lookup
    // allocates nothing. ArgumentError "Invalid blend mode" for a name without
    // an entry, "auto" included.
    static std::shared_ptr<const Factors> getBlendFactors(std::string_view mode,
                                                          bool premultipliedAlpha = true);

    // Stores a new pair under name for the given kind of alpha, and for the
    // other kind too where it has no entry of that name yet. Factor names are
    // not checked here; the GPU context refuses a wrong one when it is used.
    static void register_(std::string_view name, std::string_view sourceFactor,
                          std::string_view destFactor, bool premultipliedAlpha = true);

    // --- Ids -------------------------------------------------------------------------------------
    // Equal names have equal ids for the whole run; a name keeps its id when
    // the modes are registered again or reset. Past MAX_IDS names that were
    // never registered share OTHER, which the drawing path resolves by name.
    using Id = std::uint16_t;
    static constexpr Id AUTO_ID = 0;
    static constexpr Id NORMAL_ID = 2;
    static constexpr Id OTHER = 0xFFFF;
    static constexpr std::size_t MAX_IDS = 4096;
    static Id idOf(std::string_view name);
    // Whether two modes are the same: by id, by name where either is OTHER.
    static bool same(Id a, std::string_view nameA, Id b, std::string_view nameB) {
        return a == b && (a != OTHER || nameA == nameB);
    }

    // A registered pair: the names as stored, and the context's enums when both
    // names are valid factor names.
    struct Entry {
        std::shared_ptr<const Factors> names;
        bool parsed = false;
        native::display3D::BlendFactor source = native::display3D::BlendFactor::ONE;
        native::display3D::BlendFactor destination = native::display3D::BlendFactor::ZERO;
    };
    // The pair of the mode with this id (name: its name, read only for OTHER),
    // or null when none is registered.
    static const Entry* entryOf(Id id, std::string_view name, bool premultipliedAlpha);
};

}  // namespace velmora::display
