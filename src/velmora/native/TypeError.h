// The host's type error; with id 1009 it is the null-reference error, which the
// system throws after an explicit null check (see TypeError::nullReference).
#pragma once

#include <string>

#include "velmora/native/Error.h"

namespace velmora::native {

class Value;

class TypeError : public Error {
public:
    using Error::Error;
    std::string name() const override { return "TypeError"; }

    static constexpr int NULL_REFERENCE_ID = 1009;
    // The host's error for a use of null where an object is needed.
    static TypeError nullReference();

    static constexpr int COERCION_ID = 1034;
    // The host's error for a value of another class where `type` is needed:
    // "Error #1034: Type Coercion failed: cannot convert
    // velmora.events::EnterFrameEvent to velmora.events::TouchEvent."
    static TypeError coercionFailed(const Value& value, const std::string& type);
};

}  // namespace velmora::native
