/*
 * Looks a name up in the ClassRegistry and turns an empty result into a ReferenceError, so callers
 * never receive null.
 */
#include "velmora/native/utils/getDefinitionByName.h"

#include "velmora/native/ReferenceError.h"
#include "velmora/native/utils/ClassRegistry.h"

namespace velmora::native::utils {

std::shared_ptr<Class> getDefinitionByName(const std::string& name) {
    if (auto cls = ClassRegistry::find(name)) return cls;
    throw ReferenceError("Error #1065: Variable " + name + " is not defined.", 1065);
}

}  // namespace velmora::native::utils
