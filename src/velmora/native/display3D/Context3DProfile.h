// Profiles of Stage3D.requestContext3D. Every profile is granted where an
// OpenGL ES 3 context exists; textures may have sides up to 2048 in the
// baseline profiles and up to 4096 in the others.
//
// The enum Profile is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   Profile value = Context3DProfile::parse("baselineConstrained");
//   std::string name = Context3DProfile::BASELINE_CONSTRAINED;
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class Profile : std::uint8_t {
    BASELINE,
    BASELINE_CONSTRAINED,
    BASELINE_EXTENDED,
    STANDARD,
    STANDARD_CONSTRAINED,
    STANDARD_EXTENDED
};

class Context3DProfile {
public:
    Context3DProfile() = delete;
    static constexpr const char* BASELINE = "baseline";
    static constexpr const char* BASELINE_CONSTRAINED = "baselineConstrained";
    static constexpr const char* BASELINE_EXTENDED = "baselineExtended";
    static constexpr const char* STANDARD = "standard";
    static constexpr const char* STANDARD_CONSTRAINED = "standardConstrained";
    static constexpr const char* STANDARD_EXTENDED = "standardExtended";

    static constexpr std::array<NameTable::Entry<Profile>, 6> NAMES{{
        {BASELINE, Profile::BASELINE},
        {BASELINE_CONSTRAINED, Profile::BASELINE_CONSTRAINED},
        {BASELINE_EXTENDED, Profile::BASELINE_EXTENDED},
        {STANDARD, Profile::STANDARD},
        {STANDARD_CONSTRAINED, Profile::STANDARD_CONSTRAINED},
        {STANDARD_EXTENDED, Profile::STANDARD_EXTENDED},
    }};

    // ArgumentError "Invalid profile: \"<name>\"" for a name not listed.
    static Profile parse(std::string_view name) { return NameTable::parse(NAMES, name, "profile"); }
    static constexpr const char* name(Profile value) { return NameTable::name(NAMES, value); }

    // The largest texture side that the profile allows.
    static constexpr std::int32_t maxTextureSize(Profile profile) {
        const bool baseline =
            profile == Profile::BASELINE || profile == Profile::BASELINE_CONSTRAINED;
        return baseline ? 2048 : 4096;
    }
    // The largest texture side of the most constrained profile, which every
    // OpenGL ES 3 device reaches too: a back buffer of at most this side can
    // be drawn whatever profile an application is granted.
    static constexpr std::int32_t maxTextureSizeOfEveryProfile() {
        std::int32_t size = maxTextureSize(NAMES[0].value);
        for (const auto& entry : NAMES)
            size = std::min(size, maxTextureSize(entry.value));
        return size;
    }
};

}  // namespace velmora::native::display3D
