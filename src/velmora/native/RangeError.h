// A number or index outside the range that the callee accepts.
#pragma once

#include "velmora/native/Error.h"

namespace velmora::native {

class RangeError : public Error {
public:
    using Error::Error;
    std::string name() const override { return "RangeError"; }
};

}  // namespace velmora::native
