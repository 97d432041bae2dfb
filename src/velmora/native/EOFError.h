// A read past the end of the available data (the host's id 2030).
//
//   throw native::EOFError::endOfFile();
#pragma once

#include "velmora/native/Error.h"

namespace velmora::native {

class EOFError : public Error {
public:
    using Error::Error;
    std::string name() const override { return "EOFError"; }

    static constexpr int END_OF_FILE_ID = 2030;
    // "Error #2030: End of file was encountered." with an optional detail.
    static EOFError endOfFile(const std::string& detail = "");
};

}  // namespace velmora::native
