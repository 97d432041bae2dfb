// The general-purpose concrete container that applications create and subclass.
//
//   auto sprite = std::make_shared<Sprite>();
//   sprite->addChild(image);
//   stage->addChild(sprite);
#pragma once

#include <string>

#include "velmora/display/DisplayObjectContainer.h"

namespace velmora::display {

class Sprite : public DisplayObjectContainer {
public:
    Sprite();

    std::string qualifiedClassName() const override { return "velmora.display::Sprite"; }
};

}  // namespace velmora::display
