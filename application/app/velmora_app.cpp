// The program velmora_app: starts the application in a window, or headless
// with "--headless --frames N --png FILE"; "--size WxH" and "--show-stats"
// in either mode; "--help" prints the usage.
#include "app/Main.h"
#include "app/installApplicationDescriptor.h"
#include "velmora/native/runner/sdl/runApplication.h"

int main(int argc, char** argv) {
    app::installApplicationDescriptor();
    return velmora::native::runner::runApplication(argc, argv, app::Main::classObject());
}
