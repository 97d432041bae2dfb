// Comparisons of the depth test and the stencil test: a fragment passes
// when (its value) OP (the stored value) holds; for the stencil test the
// reference value takes the fragment's place.
//
// The enum CompareMode is what the context stores; the table below is the one
// list of the names.
//
//   using namespace velmora::native::display3D;
//   CompareMode value = Context3DCompareMode::parse("lessEqual");
//   std::string name = Context3DCompareMode::LESS_EQUAL;
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "velmora/native/display3D/NameTable.h"

namespace velmora::native::display3D {

enum class CompareMode : std::uint8_t {
    ALWAYS,
    EQUAL,
    GREATER,
    GREATER_EQUAL,
    LESS,
    LESS_EQUAL,
    NEVER,
    NOT_EQUAL
};

class Context3DCompareMode {
public:
    Context3DCompareMode() = delete;
    static constexpr const char* ALWAYS = "always";
    static constexpr const char* EQUAL = "equal";
    static constexpr const char* GREATER = "greater";
    static constexpr const char* GREATER_EQUAL = "greaterEqual";
    static constexpr const char* LESS = "less";
    static constexpr const char* LESS_EQUAL = "lessEqual";
    static constexpr const char* NEVER = "never";
    static constexpr const char* NOT_EQUAL = "notEqual";

    static constexpr std::array<NameTable::Entry<CompareMode>, 8> NAMES{{
        {ALWAYS, CompareMode::ALWAYS},
        {EQUAL, CompareMode::EQUAL},
        {GREATER, CompareMode::GREATER},
        {GREATER_EQUAL, CompareMode::GREATER_EQUAL},
        {LESS, CompareMode::LESS},
        {LESS_EQUAL, CompareMode::LESS_EQUAL},
        {NEVER, CompareMode::NEVER},
        {NOT_EQUAL, CompareMode::NOT_EQUAL},
    }};

    // ArgumentError "Invalid compare mode: \"<name>\"" for a name not listed.
    static CompareMode parse(std::string_view name) {
        return NameTable::parse(NAMES, name, "compare mode");
    }
    static constexpr const char* name(CompareMode value) { return NameTable::name(NAMES, value); }
};

}  // namespace velmora::native::display3D
