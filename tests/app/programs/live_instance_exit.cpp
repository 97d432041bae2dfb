// Ends the application with its framework instance still live, started and
// after touch passes, as a program may: "return" returns from main, "exit"
// calls std::exit from a touch listener while a pass runs. Both must end with
// status 0 and nothing on standard error; any other status says which step
// went wrong (2 a bad command line, 3 no started instance, 4 no touch pass).
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/Main.h"
#include "app/installApplicationDescriptor.h"
#include "velmora/core/Velmora.h"
#include "velmora/display/Stage.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/native/Function.h"
#include "velmora/native/runner/HeadlessDriver.h"
#include "velmora/native/runner/Runner.h"
#include "velmora/native/runner/WindowInput.h"
#include "velmora/native/utils/EventLoop.h"

int main(int argc, char** argv) {
    const bool exitInPass = argc == 2 && std::strcmp(argv[1], "exit") == 0;
    if (argc != 2 || (!exitInPass && std::strcmp(argv[1], "return") != 0)) {
        std::cerr << "usage: live_instance_exit return|exit\n";
        return 2;
    }
    app::installApplicationDescriptor();
    velmora::native::utils::EventLoop::useManualClock(0);
    velmora::native::runner::Runner runner(800, 600);
    runner.start(app::Main::classObject());
    // The context comes with the first frame's timers, the scene after it.
    velmora::native::runner::HeadlessDriver::runFrames(runner, 3);
    const auto& instances = velmora::core::Velmora::all();
    if (instances.size() != 1 || !instances.front()->isStarted()) return 3;

    int passes = 0;
    instances.front()->stage()->addEventListener(velmora::events::TouchEvent::TOUCH,
                                                 velmora::native::Function::of([&] {
                                                     if (++passes == 2 && exitInPass) std::exit(0);
                                                 }));
    // The pointer hovers over the stage, then over the picture: a pass each.
    velmora::native::runner::WindowInput input(runner.stage());
    for (const double x : {50.0, 400.0}) {
        velmora::native::runner::WindowEvent move;
        move.kind = velmora::native::runner::WindowEvent::Kind::MOUSE_MOVE;
        move.x = x;
        move.y = 200;
        input.deliver(move);
        velmora::native::runner::HeadlessDriver::runFrames(runner, 1);
    }
    return passes == 2 ? 0 : 4;
}
