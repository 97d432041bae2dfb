// The host's native application object, looked up by its class name as a
// host that may lack one is asked: null where there is none (no such class,
// or no "nativeApplication" property of that type).
//
//   if (auto application = velmora::utils::nativeApplication())
//       application->addEventListener("deactivate", onDeactivate, false, 0, true);
#pragma once

#include <memory>

#include "velmora/native/desktop/NativeApplication.h"

namespace velmora::utils {

std::shared_ptr<native::desktop::NativeApplication> nativeApplication();

}  // namespace velmora::utils
