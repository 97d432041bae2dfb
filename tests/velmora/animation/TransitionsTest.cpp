/*
 * Checks the named easing functions, which map a ratio from 0 to 1 to a progress value, against
 * formulas kept in this test. The call helper looks a name up and runs the function it finds; the
 * first test compares that result with the formula bit by bit, so the order of operations in the
 * formulas matters. The second test pins edges and a few worked points, and the third adds a name
 * and replaces a standard one.
 */
#include "velmora/animation/Transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "velmora/native/Value.h"

namespace {

using velmora::animation::Transitions;

static_assert(!std::is_default_constructible_v<Transitions>);

// The name must already be registered: getTransition answers a null function for an unknown one.
double call(const char* name, double ratio) {
    return Transitions::getTransition(name)(ratio).toNumber();
}

// Stricter than ==, which takes 0.0 and -0.0 as equal. The difference is real here: easeInBack at
// 0 is 0 * -1.70158, which is -0.0.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The formulas as written for the transitions, kept apart from the class.
namespace reference {
const double pi2 = std::numbers::pi + std::numbers::pi;
double linear(double r) {
    return r;
}
double easeIn(double r) {
    return (r * r) * r;
}
double easeOut(double r) {
    const double q = r + (-1.0);
    return q * (q * q) + 1;
}
double easeInBack(double r) {
    return std::pow(r, 2) * (2.70158 * r - 1.70158);
}
double easeOutBack(double r) {
    const double q = r + (-1.0);
    return std::pow(q, 2) * (2.70158 * q + 1.70158) + 1;
}
double easeInElastic(double r) {
    // Without this exit the formula would give about -0.0005 at 0, since 2^-10 times a sine of 0.5
    // is left.
    if (r == 0 || r == 1) return r;
    const double q = r + (-1.0);
    return -(std::pow(2, 10 * q) * std::sin((q - 0.075) * pi2 / 0.3));
}
double easeOutElastic(double r) {
    if (r == 0 || r == 1) return r;
    return std::pow(2, -10 * r) * std::sin((r - 0.075) * pi2 / 0.3) + 1;
}
// Four parabolas that meet at 1, with low points of 0.75, 0.9375 and 0.984375 between the joins.
// At r = 0.5 the second applies: 7.5625 * (0.5 - 0.54545)^2 + 0.75 = 0.765625, or 49/64.
double easeOutBounce(double r) {
    const double s = 7.5625, p = 2.75;
    if (r < 1 / p) return s * std::pow(r, 2);
    if (r < 2 / p) return s * std::pow(r - 1.5 / p, 2) + 0.75;
    if (r < 2.5 / p) return s * std::pow(r - 2.25 / p, 2) + 0.9375;
    return s * std::pow(r - 2.625 / p, 2) + 0.984375;
}
double easeInBounce(double r) {
    return 1 - easeOutBounce(1 - r);
}
// Squeezes a into the first half and b into the second. Exactly 0.5 belongs to b, whose start
// gives the midpoint: for easeInOut, 0.5 * easeOut(0) + 0.5 = 0.5.
double combined(double (*a)(double), double (*b)(double), double r) {
    return r < 0.5 ? 0.5 * a(r + r) : 0.5 * b((r - 0.5) * 2) + 0.5;
}
}  // namespace reference

TEST(TransitionsTest, EveryStandardTransitionFollowsItsFormulaBitForBit) {
    using namespace reference;
    struct Row {
        const char* name;
        double (*formula)(double);
    };
    const Row rows[] = {
        {Transitions::LINEAR, linear},
        {Transitions::EASE_IN, easeIn},
        {Transitions::EASE_OUT, easeOut},
        {Transitions::EASE_IN_OUT, [](double r) { return combined(easeIn, easeOut, r); }},
        {Transitions::EASE_OUT_IN, [](double r) { return combined(easeOut, easeIn, r); }},
        {Transitions::EASE_IN_BACK, easeInBack},
        {Transitions::EASE_OUT_BACK, easeOutBack},
        {Transitions::EASE_IN_OUT_BACK,
         [](double r) { return combined(easeInBack, easeOutBack, r); }},
        {Transitions::EASE_OUT_IN_BACK,
         [](double r) { return combined(easeOutBack, easeInBack, r); }},
        {Transitions::EASE_IN_ELASTIC, easeInElastic},
        {Transitions::EASE_OUT_ELASTIC, easeOutElastic},
        {Transitions::EASE_IN_OUT_ELASTIC,
         [](double r) { return combined(easeInElastic, easeOutElastic, r); }},
        {Transitions::EASE_OUT_IN_ELASTIC,
         [](double r) { return combined(easeOutElastic, easeInElastic, r); }},
        {Transitions::EASE_IN_BOUNCE, easeInBounce},
        {Transitions::EASE_OUT_BOUNCE, easeOutBounce},
        {Transitions::EASE_IN_OUT_BOUNCE,
         [](double r) { return combined(easeInBounce, easeOutBounce, r); }},
        {Transitions::EASE_OUT_IN_BOUNCE,
         [](double r) { return combined(easeOutBounce, easeInBounce, r); }},
    };
    // The edges, the joins of the combined ones, every bounce segment and a
    // spread of points in between.
    const double ratios[] = {
        0.0, 1.0,  0.5,  0.25, 1.0 / 3,           0.1, 0.3, 0.36, 0.42, 0.58, 0.62, 0.75, 0.8, 0.85,
        0.9, 0.95, 0.99, 1e-9, 0.4999999999999999};
    for (const auto& row : rows) {
        for (double r : ratios) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(r));
            const double got = call(row.name, r);
            EXPECT_TRUE(sameBits(got, row.formula(r))) << got << " vs " << row.formula(r);
        }
    }
}

TEST(TransitionsTest, EdgesAndGivenValues) {
    // The four back transitions are left out; their edges are not all exact.
    const char* exactAtEdges[] = {Transitions::LINEAR,
                                  Transitions::EASE_IN,
                                  Transitions::EASE_OUT,
                                  Transitions::EASE_IN_OUT,
                                  Transitions::EASE_OUT_IN,
                                  Transitions::EASE_IN_ELASTIC,
                                  Transitions::EASE_OUT_ELASTIC,
                                  Transitions::EASE_IN_OUT_ELASTIC,
                                  Transitions::EASE_OUT_IN_ELASTIC,
                                  Transitions::EASE_IN_BOUNCE,
                                  Transitions::EASE_OUT_BOUNCE,
                                  Transitions::EASE_IN_OUT_BOUNCE,
                                  Transitions::EASE_OUT_IN_BOUNCE};
    for (const char* name : exactAtEdges) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(name, 0), 0.0);
        EXPECT_EQ(call(name, 1), 1.0);
    }
    // The back family misses the edges by the last bit.
    EXPECT_EQ(call(Transitions::EASE_IN_BACK, 0), 0.0);
    // 2.70158 - 1.70158 comes out 2^-52 short of 1 in doubles; easeOutBack at 0 adds 1 to the
    // negated difference, and the same 2^-52 is left over.
    EXPECT_EQ(call(Transitions::EASE_IN_BACK, 1), 0.9999999999999998);
    EXPECT_EQ(call(Transitions::EASE_OUT_BACK, 0), 2.220446049250313e-16);
    EXPECT_EQ(call(Transitions::EASE_OUT_BACK, 1), 1.0);

    EXPECT_EQ(call(Transitions::EASE_OUT_BOUNCE, 0.5), 49.0 / 64);
    EXPECT_EQ(call(Transitions::EASE_IN_OUT, 0.5), 0.5);
    EXPECT_EQ(call(Transitions::EASE_IN_OUT, 0.25), 1.0 / 16);
    EXPECT_NEAR(call(Transitions::EASE_IN_BACK, 0.42), -0.1, 0.001);
    EXPECT_NEAR(call(Transitions::EASE_OUT_BACK, 0.58), 1.1, 0.001);
    // NaN goes to the second half of a combined transition.
    EXPECT_TRUE(std::isnan(call(Transitions::EASE_IN_OUT, NAN)));
}

TEST(TransitionsTest, RegisterAddsAndReplacesNames) {
    EXPECT_TRUE(Transitions::getTransition("steps").isNull());
    auto steps = velmora::native::Function::of([](double r) { return r < 0.5 ? 0.0 : 1.0; });
    Transitions::register_("steps", steps);
    EXPECT_TRUE(Transitions::getTransition("steps") == steps);
    EXPECT_EQ(call("steps", 0.7), 1.0);
    // The first registration leaves the standard ones in place.
    EXPECT_EQ(call(Transitions::EASE_IN, 0.5), 0.125);

    // Replacing a standard name changes that name only, not the combined ones built on it.
    Transitions::register_(Transitions::EASE_IN,
                           velmora::native::Function::of([](double) { return 7.0; }));
    EXPECT_EQ(call(Transitions::EASE_IN, 0.5), 7.0);
    // Still 0.5 * 0.5^3, from the original easeIn; the replacement would have given 3.5.
    EXPECT_EQ(call(Transitions::EASE_IN_OUT, 0.25), 1.0 / 16);
    // find gives the entry, not its function; direct must be null once a caller's function has
    // taken the name.
    EXPECT_EQ(Transitions::find(Transitions::EASE_IN)->direct, nullptr);
}

}  // namespace
