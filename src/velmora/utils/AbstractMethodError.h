// Raised by an operation that a subclass must supply and did not.
//
//   // message "Method needs to be implemented in subclass", id 0:
//   throw velmora::utils::AbstractMethodError();
#pragma once

#include <string>
#include <utility>

#include "velmora/native/Error.h"

namespace velmora::utils {

class AbstractMethodError : public native::Error {
public:
    explicit AbstractMethodError(std::string message = "Method needs to be implemented in subclass",
                                 int id = 0)
        : native::Error(std::move(message), id) {}
    std::string name() const override { return "AbstractMethodError"; }
};

}  // namespace velmora::utils
