// An error in one line of text, "Type: message": the host's class name for a
// native::Error, the C++ type for another std::exception, and "exception of
// unknown type" for anything else (a null pointer included).
//
//   catch (...) { std::cerr << native::utils::describeError(std::current_exception()); }
#pragma once

#include <exception>
#include <string>

namespace velmora::native::utils {

std::string describeError(std::exception_ptr error);

}  // namespace velmora::native::utils
