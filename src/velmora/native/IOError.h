// A failure to read or decode data, such as a damaged compressed stream.
//
//   throw native::IOError("Error #2058: There was an error decompressing the data.", 2058);
#pragma once

#include "velmora/native/Error.h"

namespace velmora::native {

class IOError : public Error {
public:
    using Error::Error;
    std::string name() const override { return "IOError"; }
};

}  // namespace velmora::native
