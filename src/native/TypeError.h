// The host's type error; with id 1009 it is the null-reference error, which the
// system throws after an explicit null check (see TypeError::nullReference).
#pragma once

#include "native/Error.h"

namespace native {

class TypeError : public Error {
public:
    using Error::Error;
    std::string name() const override { return "TypeError"; }

    static constexpr int NULL_REFERENCE_ID = 1009;
    // The host's error for a use of null where an object is needed.
    static TypeError nullReference();
};

}  // namespace native
