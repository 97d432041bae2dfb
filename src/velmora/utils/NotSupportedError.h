// Raised for a feature that the host or the texture kind does not offer.
//
//   throw velmora::utils::NotSupportedError();   // empty message, id 0
#pragma once

#include <string>
#include <utility>

#include "velmora/native/Error.h"

namespace velmora::utils {

class NotSupportedError : public native::Error {
public:
    explicit NotSupportedError(std::string message = "", int id = 0)
        : native::Error(std::move(message), id) {}
    std::string name() const override { return "NotSupportedError"; }
};

}  // namespace velmora::utils
