// Calls a tween's or delayed call's callback with the elements of its argument
// array (none for null). The elements are copied before the call, so a
// callback may change its own array meanwhile; up to eight stay on the stack.
// A null function raises the host's null-reference error.
//
//   callWithArgs(onComplete, onCompleteArgs);
#pragma once

#include "velmora/native/Value.h"

namespace velmora::animation {

void callWithArgs(const native::Function& func, const native::Value::ArrayRef& args);

}  // namespace velmora::animation
