#include "velmora/utils/cleanMasterString.h"

namespace velmora::utils {

// "_" + str without its first character: the concatenation writes null as
// "null", and a std::string copy already owns its characters.
std::string cleanMasterString(const native::NullableString& str) {
    return str ? *str : "null";
}

}  // namespace velmora::utils
