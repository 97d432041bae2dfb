// What the fuzz targets share: a silent log, a headless framework instance
// for the targets that draw or make textures, and the catch that tells the
// system's own refusals from faults.
//
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
//       fuzz::silenceLog();
//       fuzz::refused([&] { parse(data, size); });   // a velmora::native::Error is a refusal
//       return 0;
//   }
//
// Anything but a velmora::native::Error escaping a call (std::bad_alloc, an abort, a
// sanitizer report) is a fault that libFuzzer keeps as a crash.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "velmora/core/Velmora.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/Class.h"
#include "velmora/native/Error.h"
#include "velmora/native/Log.h"
#include "velmora/native/display/Stage.h"
#include "velmora/native/utils/EventLoop.h"

namespace fuzz {

// Refusals and warnings are expected for almost every input; writing them
// would only slow the run down.
inline void silenceLog() {
    static const bool silenced = [] {
        velmora::native::Log::setSink([](const std::string&) {});
        return true;
    }();
    (void)silenced;
}

// Runs the call; a velmora::native::Error is the system refusing the input, so it is
// swallowed. Returns whether the call went through.
template <class F>
bool refused(F&& call) {
    try {
        call();
        return false;
    } catch (const velmora::native::Error&) {
        return true;
    }
}

// A number for a size, a width or a position: often one of the extremes
// that break arithmetic (0, -0, 2^31, 1e9, NaN, infinities, subnormals),
// often a small integer, else any double at all.
inline double number(FuzzedDataProvider& input) {
    static constexpr double INF = std::numeric_limits<double>::infinity();
    static constexpr double EXTREMES[] = {0,
                                          -0.0,
                                          1,
                                          3,
                                          16,
                                          20,
                                          100,
                                          1e7,
                                          1e9,
                                          1e12,
                                          2147483647,
                                          2147483648.0,
                                          4294967296.0,
                                          -1,
                                          -2147483649.0,
                                          1e-320,
                                          1e300,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          INF,
                                          -INF};
    constexpr std::uint8_t COUNT = sizeof EXTREMES / sizeof EXTREMES[0];
    const auto pick = input.ConsumeIntegral<std::uint8_t>();
    if (pick < COUNT) return EXTREMES[pick];
    if (pick < 192) return input.ConsumeIntegralInRange<int>(-64, 1024);
    return std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
}

// A started headless instance on a 64 x 64 stage whose context has arrived
// ("baseline"), made by the first call. It lives until the process ends and
// is never destroyed: libFuzzer ends the process with exit(), and the order
// of teardown at exit is not what these targets examine.
inline velmora::core::Velmora& headlessInstance() {
    static const auto* const held = [] {
        velmora::native::utils::EventLoop::useManualClock();
        auto stage = std::make_shared<velmora::native::display::Stage>(64, 64);
        auto root = std::make_shared<velmora::native::Class>(
            "fuzz::Root", [] { return std::make_shared<velmora::display::Sprite>(); });
        const auto* made = new std::shared_ptr<velmora::core::Velmora>(
            velmora::core::Velmora::create(root, stage, nullptr, nullptr, "auto", "baseline"));
        // The layer answers the context request on a later turn.
        velmora::native::utils::EventLoop::advance(1);
        (*made)->makeCurrent();
        return made;
    }();
    return **held;
}

}  // namespace fuzz
