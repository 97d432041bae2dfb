// A window for the driver's tests: it hands out a script of events at their
// times on the event loop's manual clock (waiting moves the clock) and notes
// each picture that it is given. An event marked `ignored` stands for one of
// no interest: it is taken and not handed out, and past the wait's deadline
// it ends the wait, as SdlWindow does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "velmora/native/runner/WindowDriver.h"
#include "velmora/native/runner/WindowPlatform.h"
#include "velmora/native/utils/EventLoop.h"

namespace runner_test {

class ScriptedWindow : public velmora::native::runner::WindowPlatform {
public:
    struct Timed {
        double time;
        velmora::native::runner::WindowEvent event;
        bool ignored = false;
    };
    struct Shown {
        double time;
        std::int32_t width, height;
        std::uint32_t topLeft;  // 0xRRGGBB
    };

    std::vector<Timed> script;
    std::vector<Shown> shown;

    bool waitEvent(double timeoutMs, velmora::native::runner::WindowEvent& event) override {
        using velmora::native::utils::EventLoop;
        // A script without an end must not hang a failing test.
        if (++mWaits > 100000) {
            event = velmora::native::runner::WindowEvent();
            return true;
        }
        const double deadline = EventLoop::now() + timeoutMs;
        while (mNext < script.size() && script[mNext].time <= deadline) {
            EventLoop::setTime(std::max(EventLoop::now(), script[mNext].time));
            const Timed& next = script[mNext++];
            if (!next.ignored) {
                event = next.event;
                return true;
            }
            if (EventLoop::now() >= deadline) return false;
        }
        EventLoop::setTime(deadline);
        return false;
    }

    bool closeRequested() override {
        const double now = velmora::native::utils::EventLoop::now();
        return std::any_of(
            script.begin() + std::ptrdiff_t(mNext), script.end(), [&](const Timed& t) {
                return t.time <= now && !t.ignored &&
                       t.event.kind == velmora::native::runner::WindowEvent::Kind::CLOSE;
            });
    }

    void present(std::span<const std::uint8_t> rgba, std::int32_t width,
                 std::int32_t height) override {
        shown.push_back({velmora::native::utils::EventLoop::now(), width, height,
                         std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2]});
    }

private:
    std::size_t mNext = 0;
    int mWaits = 0;
};

}  // namespace runner_test
