// Raised when an operation needs the GPU context and there is none.
//
//   throw velmora::utils::MissingContextError();   // message "Velmora context is missing", id 0
//   throw velmora::utils::MissingContextError::tooEarly();   // the same, with advice
#pragma once

#include <string>
#include <utility>

#include "velmora/native/Error.h"

namespace velmora::utils {

class MissingContextError : public native::Error {
public:
    explicit MissingContextError(std::string message = "Velmora context is missing", int id = 0)
        : native::Error(std::move(message), id) {}
    std::string name() const override { return "MissingContextError"; }

    // For an object made before the context: the default message followed by
    // what is missing (an instance, or its context) and where such objects
    // are made, so that one made in the main class's factory says why.
    static MissingContextError tooEarly();
};

}  // namespace velmora::utils
