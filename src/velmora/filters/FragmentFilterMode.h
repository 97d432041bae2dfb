// Where a fragment filter's output goes relative to the filtered object.
//
//   std::string mode = velmora::filters::FragmentFilterMode::BELOW;   // "below"
#pragma once

namespace velmora::filters {

class FragmentFilterMode {
public:
    FragmentFilterMode() = delete;

    static constexpr const char* BELOW = "below";
    static constexpr const char* REPLACE = "replace";
    static constexpr const char* ABOVE = "above";
};

}  // namespace velmora::filters
