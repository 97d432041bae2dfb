/*
 * Builds the error for an object made before the GPU context, wording it by whether a current
 * Velmora instance exists.
 */
#include "velmora/utils/MissingContextError.h"

#include "velmora/core/Velmora.h"

namespace velmora::utils {

MissingContextError MissingContextError::tooEarly() {
    const std::string missing =
        core::Velmora::current()
            ? ": the Velmora instance has no GPU context yet. Make textures and the other "
              "objects that need one"
            : ": there is no Velmora instance yet (or the current one was disposed). Make "
              "textures and the other objects that need a GPU context";
    // The default-constructed error supplies the opening words, so that text is kept in one place;
    // the id stays 0.
    return MissingContextError(MissingContextError().message() + missing +
                               " in the root class's factory or later: the instance makes its "
                               "root once its context has come");
}

}  // namespace velmora::utils
