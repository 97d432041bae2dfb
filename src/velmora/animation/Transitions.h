// The registry of easing functions for tweens: a transition maps the ratio of
// a cycle that has passed (0 … 1) to the progress between start and end value
// (0 at 0 and 1 at 1; the back and elastic families overshoot in between).
// Seventeen standard transitions are registered; applications add more.
//
//   using namespace velmora;
//   auto easeOut = Transitions::getTransition(Transitions::EASE_OUT);
//   easeOut(0.5).toNumber();                                   // 0.875
//   Transitions::register_("steps", native::Function::of([](double r) { return r < 0.5 ? 0.0 : 1.0;
//   }));
#pragma once

#include <string_view>

#include "velmora/native/Function.h"

namespace velmora::animation {

class Transitions {
public:
    Transitions() = delete;

    static constexpr const char* LINEAR = "linear";
    static constexpr const char* EASE_IN = "easeIn";
    static constexpr const char* EASE_OUT = "easeOut";
    static constexpr const char* EASE_IN_OUT = "easeInOut";
    static constexpr const char* EASE_OUT_IN = "easeOutIn";
    static constexpr const char* EASE_IN_BACK = "easeInBack";
    static constexpr const char* EASE_OUT_BACK = "easeOutBack";
    static constexpr const char* EASE_IN_OUT_BACK = "easeInOutBack";
    static constexpr const char* EASE_OUT_IN_BACK = "easeOutInBack";
    static constexpr const char* EASE_IN_ELASTIC = "easeInElastic";
    static constexpr const char* EASE_OUT_ELASTIC = "easeOutElastic";
    static constexpr const char* EASE_IN_OUT_ELASTIC = "easeInOutElastic";
    static constexpr const char* EASE_OUT_IN_ELASTIC = "easeOutInElastic";
    static constexpr const char* EASE_IN_BOUNCE = "easeInBounce";
    static constexpr const char* EASE_OUT_BOUNCE = "easeOutBounce";
    static constexpr const char* EASE_IN_OUT_BOUNCE = "easeInOutBounce";
    static constexpr const char* EASE_OUT_IN_BOUNCE = "easeOutInBounce";

    using Direct = double (*)(double ratio);

    // What a name is registered with: the function, and for a standard
    // transition the same function as a plain pointer, which tweens call per
    // frame without going through values.
    struct Entry {
        native::Function func;
        Direct direct = nullptr;
    };

    // The function registered under the name; null when there is none.
    static native::Function getTransition(std::string_view name);
    // Stores the function under the name, replacing an earlier one (a standard
    // one included).
    static void register_(std::string_view name, const native::Function& func);
    // For tweens: the entry registered under the name, or null. It stays valid
    // until the next register_ or class reset.
    static const Entry* find(std::string_view name);

protected:
    static double linear(double ratio);
    static double easeIn(double ratio);
    static double easeOut(double ratio);
    static double easeInOut(double ratio);
    static double easeOutIn(double ratio);
    static double easeInBack(double ratio);
    static double easeOutBack(double ratio);
    static double easeInOutBack(double ratio);
    static double easeOutInBack(double ratio);
    static double easeInElastic(double ratio);
    static double easeOutElastic(double ratio);
    static double easeInOutElastic(double ratio);
    static double easeOutInElastic(double ratio);
    static double easeInBounce(double ratio);
    static double easeOutBounce(double ratio);
    static double easeInOutBounce(double ratio);
    static double easeOutInBounce(double ratio);
    // Joins two transitions at ratio 0.5, each squeezed into its half.
    static double easeCombined(Direct startFunc, Direct endFunc, double ratio);

private:
    static void registerDefaults();
};

}  // namespace velmora::animation
