#include "velmora/native/display/DisplayObject.h"

#include "velmora/native/display/DisplayObjectContainer.h"
#include "velmora/native/display/Stage.h"

namespace velmora::native::display {

std::shared_ptr<Stage> DisplayObject::stage() const {
    const DisplayObject* top = this;
    while (top->mParent)
        top = top->mParent;
    // A stage that no shared_ptr owns cannot be handed out; none is made so.
    return std::dynamic_pointer_cast<Stage>(
        std::const_pointer_cast<Object>(top->weak_from_this().lock()));
}

}  // namespace velmora::native::display
