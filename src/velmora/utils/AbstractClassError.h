// Raised for instantiating an abstract class.
//
//   // message "Cannot instantiate abstract class", id 0:
//   throw velmora::utils::AbstractClassError();
#pragma once

#include <string>
#include <utility>

#include "velmora/native/Error.h"

namespace velmora::utils {

class AbstractClassError : public native::Error {
public:
    explicit AbstractClassError(std::string message = "Cannot instantiate abstract class",
                                int id = 0)
        : native::Error(std::move(message), id) {}
    std::string name() const override { return "AbstractClassError"; }
};

}  // namespace velmora::utils
