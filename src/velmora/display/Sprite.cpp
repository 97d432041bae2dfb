#include "velmora/display/Sprite.h"

namespace velmora::display {

Sprite::Sprite() = default;

}  // namespace velmora::display
