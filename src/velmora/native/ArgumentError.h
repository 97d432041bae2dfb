// An argument that the callee refuses.
#pragma once

#include "velmora/native/Error.h"

namespace velmora::native {

class ArgumentError : public Error {
public:
    using Error::Error;
    std::string name() const override { return "ArgumentError"; }
};

}  // namespace velmora::native
