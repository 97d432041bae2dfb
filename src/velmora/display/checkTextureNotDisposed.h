// Drawing a disposed texture fails in the GPU context, far from the object
// that still shows it, and so on every later frame. Called where an object's
// texture joins a draw, this raises that error before the draw and names
// the object (its C++ class, and its name where one is set) so that the
// program can find it. While the texture is usable it only looks.
//
//   checkTextureNotDisposed(image.texture().get(), image);
//   // IllegalOperationError: "The texture has been disposed. It is shown by
//   // velmora.display::Image \"hero\": remove that object, or give it ..."
#pragma once

namespace velmora::textures {
class Texture;
}

namespace velmora::display {

class DisplayObject;

// A null texture, or one without a GPU texture, passes.
void checkTextureNotDisposed(const textures::Texture* texture, const DisplayObject& shownBy);

}  // namespace velmora::display
