// Raised when an operation needs the GPU context and there is none.
//
//   throw velmora::utils::MissingContextError();   // message "Velmora context is missing", id 0
#pragma once

#include <string>
#include <utility>

#include "native/Error.h"

namespace velmora::utils {

class MissingContextError : public native::Error {
public:
    explicit MissingContextError(std::string message = "Velmora context is missing", int id = 0)
        : native::Error(std::move(message), id) {}
    std::string name() const override { return "MissingContextError"; }
};

}  // namespace velmora::utils
