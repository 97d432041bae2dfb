// An operation that is not allowed in the object's current state.
#pragma once

#include "velmora/native/Error.h"

namespace velmora::native {

class IllegalOperationError : public Error {
public:
    using Error::Error;
    std::string name() const override { return "IllegalOperationError"; }
};

}  // namespace velmora::native
