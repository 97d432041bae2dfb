// A program ends its own run: the frame under way finishes (in a window it
// is shown), no other begins, and the run ends in order with status 0, as a
// close of the window does; a headless run writes its picture of that frame.
// Any code may ask, a listener or a timer among it; a request made before
// the frames begin ends the run before the first. Each run takes the request
// that ended it, so the next one starts afresh.
//
//   stage->addEventListener(KeyboardEvent::KEY_DOWN, Function::of([](auto event) {
//       if (event->keyCode() == 27) native::runner::RunEnd::request();
//   }));
#pragma once

namespace velmora::native::runner {

class RunEnd {
public:
    RunEnd() = delete;

    static void request();
    // Whether the run under way was asked to end.
    static bool requested();
    // The drivers' own: takes the request, once the run it ended is over.
    static void clear();
};

}  // namespace velmora::native::runner
