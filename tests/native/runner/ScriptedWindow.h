// A window for the driver's tests: it hands out a script of events at their
// times on the event loop's manual clock (waiting moves the clock) and notes
// each picture that it is given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "native/runner/WindowPlatform.h"
#include "native/utils/EventLoop.h"

namespace runner_test {

class ScriptedWindow : public native::runner::WindowPlatform {
public:
    struct Timed {
        double time;
        native::runner::WindowEvent event;
    };
    struct Shown {
        double time;
        std::int32_t width, height;
        std::uint32_t topLeft;  // 0xRRGGBB
    };

    std::vector<Timed> script;
    std::vector<Shown> shown;

    bool waitEvent(double timeoutMs, native::runner::WindowEvent& event) override {
        using native::utils::EventLoop;
        // A script without an end must not hang a failing test.
        if (++mWaits > 100000) {
            event = native::runner::WindowEvent();
            return true;
        }
        const double now = EventLoop::now();
        if (mNext < script.size() && script[mNext].time <= now + timeoutMs) {
            EventLoop::setTime(std::max(now, script[mNext].time));
            event = script[mNext++].event;
            return true;
        }
        EventLoop::setTime(now + timeoutMs);
        return false;
    }

    void present(std::span<const std::uint8_t> rgba, std::int32_t width,
                 std::int32_t height) override {
        shown.push_back({native::utils::EventLoop::now(), width, height,
                         std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2]});
    }

private:
    std::size_t mNext = 0;
    int mWaits = 0;
};

}  // namespace runner_test
