/*
 * Turns a failed lookup into a null pointer.
 */
#include "velmora/utils/nativeApplication.h"

#include "velmora/native/Error.h"
#include "velmora/native/Value.h"
#include "velmora/native/utils/getDefinitionByName.h"

namespace velmora::utils {

std::shared_ptr<native::desktop::NativeApplication> nativeApplication() {
    try {
        // The class is found by name at run time: a missing one raises native::Error, caught
        // below, while a missing property becomes an empty Value.
        return native::utils::getDefinitionByName(native::desktop::NativeApplication::CLASS_NAME)
            ->staticProperty("nativeApplication")
            .value_or(native::Value())
            .as<native::desktop::NativeApplication>();
    } catch (const native::Error&) {
        return nullptr;  // no such class on this host
    }
}

}  // namespace velmora::utils
