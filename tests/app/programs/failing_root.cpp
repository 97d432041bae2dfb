// A program on the runner whose framework root cannot be made: "raise" gives
// the framework a root class that raises, "nothing" one that makes no object.
// The runner's own options follow ("failing_root raise --headless --frames 3
// --png out.png"). No application descriptor is set, so the window is named
// after the main class, "Main".
#include <cstring>
#include <iostream>
#include <memory>

#include "velmora/core/Velmora.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/Function.h"
#include "velmora/native/display/Sprite.h"
#include "velmora/native/events/Event.h"
#include "velmora/native/runner/sdl/runApplication.h"

namespace {

// The main object: a native sprite that starts the framework with that root
// once it stands on the stage.
std::shared_ptr<velmora::native::Object> startsTheFramework(
    const std::shared_ptr<velmora::native::Class>& root) {
    auto main = std::make_shared<velmora::native::display::Sprite>();
    const auto start = velmora::native::Function::of([root, main = main.get()] {
        velmora::core::Velmora::create(root, main->stage())->start();
    });
    main->addEventListener(velmora::native::events::Event::ADDED_TO_STAGE, start);
    return main;
}

}  // namespace

int main(int argc, char** argv) {
    const bool raise = argc >= 2 && std::strcmp(argv[1], "raise") == 0;
    if (argc < 2 || (!raise && std::strcmp(argv[1], "nothing") != 0)) {
        std::cerr << "usage: failing_root raise|nothing [runner options]\n";
        return 2;
    }
    const auto root = std::make_shared<velmora::native::Class>(
        "Root", [raise]() -> std::shared_ptr<velmora::native::Object> {
            if (raise) throw velmora::native::Error("The root cannot be made");
            return nullptr;
        });
    const auto mainClass = std::make_shared<velmora::native::Class>(
        "Main", [root] { return startsTheFramework(root); });
    // The runner reads the arguments after the root's kind, under the program's name.
    argv[1] = argv[0];
    return velmora::native::runner::runApplication(argc - 1, argv + 1, mainClass);
}
