// A name that does not resolve, such as a class looked up by a name that no
// class has (the host's id 1065).
//
//   throw native::ReferenceError("Error #1065: Variable app::Missing is not defined.", 1065);
#pragma once

#include "velmora/native/Error.h"

namespace velmora::native {

class ReferenceError : public Error {
public:
    using Error::Error;
    std::string name() const override { return "ReferenceError"; }
};

}  // namespace velmora::native
