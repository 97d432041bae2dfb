/*
 * Maps transition names to easing functions and computes the standard ones. Lookups and
 * registrations first fill an empty registry with the standard set, so a custom function under a
 * standard name replaces that entry and is not overwritten later. The combined curves, in-out and
 * out-in, are built from the one-way curves by easeCombined.
 */
#include "velmora/animation/Transitions.h"

#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/Value.h"

namespace velmora::animation {

namespace {

// Together with std::equal_to<>, is_transparent lets the map be searched with a string_view
// without building a std::string. The standard guarantees equal hashes for a string and a view of
// the same characters.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Registry = std::unordered_map<std::string, Transitions::Entry, NameHash, std::equal_to<>>;

// Filled on first use; the reset hook empties it, so the next use fills it anew.
Registry& registry() {
    static native::Lasting<Registry> entries;
    static const bool registered = native::ClassState::addResetHook([] { entries->clear(); });
    (void)registered;
    return *entries;
}

// Sets how far the back curves leave the range: easeInBack falls to about -0.1 near ratio 0.42,
// and easeOutBack rises to about 1.1 near 0.58.
constexpr double BACK_OVERSHOOT = 1.70158;
constexpr double ELASTIC_PERIOD = 0.3;
constexpr double ELASTIC_QUARTER = ELASTIC_PERIOD / 4;  // 0.075
// 2π as π + π, as the formulas are written.
constexpr double TWO_PI = std::numbers::pi + std::numbers::pi;

}  // namespace

// Overwrites entries of the same names, so it is called only while the registry is empty.
void Transitions::registerDefaults() {
    auto& entries = registry();
    const auto add = [&entries](const char* name, Direct direct) {
        entries[name] =
            Entry{native::Function::of([direct](double ratio) { return direct(ratio); }), direct};
    };
    add(LINEAR, &linear);
    add(EASE_IN, &easeIn);
    add(EASE_OUT, &easeOut);
    add(EASE_IN_OUT, &easeInOut);
    add(EASE_OUT_IN, &easeOutIn);
    add(EASE_IN_BACK, &easeInBack);
    add(EASE_OUT_BACK, &easeOutBack);
    add(EASE_IN_OUT_BACK, &easeInOutBack);
    add(EASE_OUT_IN_BACK, &easeOutInBack);
    add(EASE_IN_ELASTIC, &easeInElastic);
    add(EASE_OUT_ELASTIC, &easeOutElastic);
    add(EASE_IN_OUT_ELASTIC, &easeInOutElastic);
    add(EASE_OUT_IN_ELASTIC, &easeOutInElastic);
    add(EASE_IN_BOUNCE, &easeInBounce);
    add(EASE_OUT_BOUNCE, &easeOutBounce);
    add(EASE_IN_OUT_BOUNCE, &easeInOutBounce);
    add(EASE_OUT_IN_BOUNCE, &easeOutInBounce);
}

const Transitions::Entry* Transitions::find(std::string_view name) {
    auto& entries = registry();
    // Nothing removes single entries, so empty means not yet filled, or emptied by the reset hook.
    if (entries.empty()) registerDefaults();
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it->second;
}

native::Function Transitions::getTransition(std::string_view name) {
    const Entry* entry = find(name);
    return entry ? entry->func : native::Function();
}

void Transitions::register_(std::string_view name, const native::Function& func) {
    auto& entries = registry();
    // Without this, the custom entry would make the registry non-empty and the standard
    // transitions would never be added.
    if (entries.empty()) registerDefaults();
    auto it = entries.find(name);
    if (it == entries.end()) {
        entries.emplace(std::string(name), Entry{func, nullptr});
    } else {
        // The plain pointer is cleared too, or a replaced standard transition would still offer
        // its old function through it.
        it->second = Entry{func, nullptr};
    }
}

double Transitions::linear(double ratio) {
    return ratio;
}

double Transitions::easeIn(double ratio) {
    return ratio * ratio * ratio;
}

// Mirrors easeIn, as 1 - easeIn(1 - ratio): at 0.25, invRatio is -0.75, its cube -0.421875 and the
// result 0.578125.
double Transitions::easeOut(double ratio) {
    const double invRatio = ratio + -1.0;
    return invRatio * (invRatio * invRatio) + 1.0;
}

double Transitions::easeInOut(double ratio) {
    return easeCombined(&easeIn, &easeOut, ratio);
}

double Transitions::easeOutIn(double ratio) {
    return easeCombined(&easeOut, &easeIn, ratio);
}

// Negative until ratio passes 1.70158 / 2.70158, about 0.63; at 1 the bracket is 2.70158 -
// 1.70158, which gives 1.
double Transitions::easeInBack(double ratio) {
    return std::pow(ratio, 2.0) * ((BACK_OVERSHOOT + 1.0) * ratio - BACK_OVERSHOOT);
}

double Transitions::easeOutBack(double ratio) {
    const double invRatio = ratio + -1.0;
    return std::pow(invRatio, 2.0) * ((BACK_OVERSHOOT + 1.0) * invRatio + BACK_OVERSHOOT) + 1.0;
}

double Transitions::easeInOutBack(double ratio) {
    return easeCombined(&easeInBack, &easeOutBack, ratio);
}

double Transitions::easeOutInBack(double ratio) {
    return easeCombined(&easeOutBack, &easeInBack, ratio);
}

double Transitions::easeInElastic(double ratio) {
    // The formula misses the start slightly: at 0 it gives about -0.0005. Returning the ends
    // unchanged makes a cycle begin and finish on its exact values.
    if (ratio == 0.0 || ratio == 1.0) return ratio;
    const double invRatio = ratio + -1.0;
    return -(std::pow(2.0, 10.0 * invRatio) *
             std::sin((invRatio - ELASTIC_QUARTER) * TWO_PI / ELASTIC_PERIOD));
}

double Transitions::easeOutElastic(double ratio) {
    // Here it is the end that the formula misses, with about 1.0005 at ratio 1.
    if (ratio == 0.0 || ratio == 1.0) return ratio;
    return std::pow(2.0, -10.0 * ratio) *
               std::sin((ratio - ELASTIC_QUARTER) * TWO_PI / ELASTIC_PERIOD) +
           1.0;
}

double Transitions::easeInOutElastic(double ratio) {
    return easeCombined(&easeInElastic, &easeOutElastic, ratio);
}

double Transitions::easeOutInElastic(double ratio) {
    return easeCombined(&easeOutElastic, &easeInElastic, ratio);
}

double Transitions::easeInBounce(double ratio) {
    return 1.0 - easeOutBounce(1.0 - ratio);
}

// Four parabolas that meet at the value 1, with low points of 0, 0.75, 0.9375 and 0.984375 between
// the bounces. At ratio 0.5 the second applies: 7.5625 * (0.5 - 0.5455)² + 0.75 is about 0.7656.
double Transitions::easeOutBounce(double ratio) {
    // This is p squared, which is what makes the arcs meet: at ratio 1 / p the first gives s / p²
    // = 1. Changing one of the two constants alone would tear the curve apart.
    constexpr double s = 7.5625;
    constexpr double p = 2.75;
    if (ratio < 1.0 / p) return s * std::pow(ratio, 2.0);
    if (ratio < 2.0 / p) return s * std::pow(ratio - 1.5 / p, 2.0) + 0.75;
    if (ratio < 2.5 / p) return s * std::pow(ratio - 2.25 / p, 2.0) + 0.9375;
    return s * std::pow(ratio - 2.625 / p, 2.0) + 0.984375;
}

double Transitions::easeInOutBounce(double ratio) {
    return easeCombined(&easeInBounce, &easeOutBounce, ratio);
}

double Transitions::easeOutInBounce(double ratio) {
    return easeCombined(&easeOutBounce, &easeInBounce, ratio);
}

double Transitions::easeCombined(Direct startFunc, Direct endFunc, double ratio) {
    if (ratio < 0.5) return 0.5 * startFunc(ratio + ratio);
    return 0.5 * endFunc((ratio - 0.5) * 2.0) + 0.5;
}

}  // namespace velmora::animation
