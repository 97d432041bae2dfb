/*
 * Puts a non-empty detail in parentheses after the fixed message, so "header" ends it with "
 * (header)".
 */
#include "velmora/native/EOFError.h"

namespace velmora::native {

EOFError EOFError::endOfFile(const std::string& detail) {
    std::string message = "Error #2030: End of file was encountered.";
    if (!detail.empty()) message += " (" + detail + ")";
    return EOFError(message, END_OF_FILE_ID);
}

}  // namespace velmora::native
