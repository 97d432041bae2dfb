// The class registered under a qualified name (ClassRegistry), such as
// "native.desktop::NativeApplication". A name without a class raises
// ReferenceError (id 1065).
//
//   std::shared_ptr<native::Class> cls = native::utils::getDefinitionByName("app::GameScene");
#pragma once

#include <memory>
#include <string>

#include "velmora/native/Class.h"

namespace velmora::native::utils {

std::shared_ptr<Class> getDefinitionByName(const std::string& name);

}  // namespace velmora::native::utils
