// A game of two scenes: a menu with a Play button and a scene whose ship the
// arrow keys move. In a window, or headless with
// "--headless --frames 60 --png out.png"; game_test plays it headless.
#include "Game.h"
#include "velmora/native/runner/sdl/runApplication.h"

int main(int argc, char** argv) {
    return velmora::native::runner::runApplication(argc, argv, Game::mainClass());
}
