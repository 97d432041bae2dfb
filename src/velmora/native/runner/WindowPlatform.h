// What WindowDriver needs of a window: its events, and a place to show each
// picture. SdlWindow is the real one; tests script one.
//
//   class ScriptedWindow : public native::runner::WindowPlatform { ... };
//   native::runner::WindowDriver(runner, window).run();
#pragma once

#include <cstdint>
#include <span>

#include "velmora/native/runner/WindowEvent.h"

namespace velmora::native::runner {

class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;

    // Waits up to timeoutMs (0: only looks) for the window's next event.
    // Returns true with `event` filled in, false when none came in time.
    virtual bool waitEvent(double timeoutMs, WindowEvent& event) = 0;
    // Whether the window's close waits among the events not handed out yet.
    // A wait past its deadline may end at an event of no interest ahead of
    // it; the driver asks before each frame, so that no frame begins once the
    // run is to end.
    virtual bool closeRequested() = 0;
    // Shows a picture of width x height pixels, RGBA rows from the top, with
    // the colours as they are to be seen (alpha is not used: the window is
    // opaque).
    virtual void present(std::span<const std::uint8_t> rgba, std::int32_t width,
                         std::int32_t height) = 0;

protected:
    WindowPlatform() = default;
};

}  // namespace velmora::native::runner
