// Named blend modes: how the colour that a quad writes combines with the
// colour already in the target (source × source factor + destination ×
// destination factor). Each mode has one factor pair for straight and one for
// premultiplied alpha. "auto" is no mode: an object with it keeps the mode of
// its parent, so it has no factors. Applications may add or change modes.
//
//   auto factors = BlendMode::getBlendFactors(BlendMode::NORMAL);   // premultiplied
//   context->setBlendFactors(factors->source, factors->destination);
//   BlendMode::register_("lighten", "one", "one");
#pragma once

#include <memory>
#include <string>
#include <string_view>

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
};

}  // namespace velmora::display
