// The text of the host error that a call raises ("" when it raises nothing),
// so that a table of cases can compare what each case raises.
//
//   EXPECT_EQ(testsupport::raisedBy([] { Image image(nullptr); }),
//             "ArgumentError: Texture cannot be null");
#pragma once

#include <functional>
#include <string>

#include "velmora/native/Error.h"

namespace testsupport {

inline std::string raisedBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const velmora::native::Error& e) {
        return e.toString();
    }
    return "";
}

}  // namespace testsupport
