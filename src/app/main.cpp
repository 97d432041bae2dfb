// Starts the application in a window, or headless with
// "--headless --frames N --png FILE [--size WxH]". Until the application's
// own main class arrives, a stand-in main object (an empty native sprite)
// stands on the stage.
#include <memory>

#include "native/Class.h"
#include "native/display/Sprite.h"
#include "native/runner/sdl/runApplication.h"

int main(int argc, char** argv) {
    const auto mainClass = std::make_shared<native::Class>(
        "app::Main", [] { return std::make_shared<native::display::Sprite>(); });
    return native::runner::runApplication(argc, argv, mainClass);
}
