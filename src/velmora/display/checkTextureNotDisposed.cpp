/*
 * Looks through the texture to its GPU base and, only when that is disposed, builds an error
 * naming the object that shows it.
 */
#include "velmora/display/checkTextureNotDisposed.h"

#include <string>
#include <typeinfo>

#include "velmora/display/DisplayObject.h"
#include "velmora/native/IllegalOperationError.h"
#include "velmora/native/display3D/textures/TextureBase.h"
#include "velmora/native/utils/getQualifiedClassName.h"
#include "velmora/textures/Texture.h"

namespace velmora::display {

void checkTextureNotDisposed(const textures::Texture* texture, const DisplayObject& shownBy) {
    if (!texture) return;
    const auto& base = texture->base();
    // A null base is tested first and counts as usable, since there is nothing to ask for its
    // disposed state.
    if (!base || !base->isDisposed()) return;
    // The program's own class, where it derived one.
    std::string object = native::utils::getQualifiedClassName(typeid(shownBy));
    if (const auto& name = shownBy.name()) object += " \"" + *name + "\"";
    throw native::IllegalOperationError(
        "The texture has been disposed. It is shown by " + object +
        ": remove that object, or give it another texture, before disposing the texture");
}

}  // namespace velmora::display
