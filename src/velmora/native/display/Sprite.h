// The host's plain container, such as the native overlay that lies above the
// GPU layers and holds the fatal-error panel.
//
//   auto overlay = std::make_shared<native::display::Sprite>();
//   stage->addChild(overlay);
#pragma once

#include "velmora/native/display/DisplayObjectContainer.h"

namespace velmora::native::display {

class Sprite : public DisplayObjectContainer {
public:
    Sprite() = default;
    std::string qualifiedClassName() const override { return "native.display::Sprite"; }
};

}  // namespace velmora::native::display
