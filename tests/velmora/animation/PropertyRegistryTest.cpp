/*
 * Tests the lookup that turns an object and a property name into a getter and setter working in
 * doubles. Each check goes through find, which answers null for an unknown name, and then uses the
 * returned property on an object. The first test covers the display classes; the second registers
 * properties for its own classes and ends with ClassState::resetAll. Registrations are shared
 * static state, so the order of steps in the second test matters.
 */
#include "velmora/animation/PropertyRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <optional>
#include <string>

#include "velmora/display/Quad.h"
#include "velmora/display/Sprite.h"
#include "velmora/native/ClassState.h"

namespace {

using velmora::animation::PropertyRegistry;
using velmora::display::DisplayObject;
using velmora::display::Quad;
using velmora::display::Sprite;

class Ball : public velmora::native::Object {
public:
    double speed() const { return mSpeed; }
    void setSpeed(double value) { mSpeed = value; }
    int bounces = 3;

private:
    // Stays 2 for the plain ball, whose speed is not written below; the last speed read relies on
    // that.
    double mSpeed = 2;
};

// Adds no members, so a property found for it before its own registration can only come from Ball.
class RubberBall : public Ball {};

TEST(PropertyRegistryTest, DisplayObjectsAndQuadsAreKnownThroughTheirPublicAccessors) {
    struct Case {
        const char* name;
        double written;
        double (*read)(Quad&);
    };
    const Case cases[] = {
        {"x", 5, [](Quad& q) { return q.x(); }},
        {"y", -6, [](Quad& q) { return q.y(); }},
        {"pivotX", 1.5, [](Quad& q) { return q.pivotX(); }},
        {"pivotY", 2.5, [](Quad& q) { return q.pivotY(); }},
        {"scaleX", 2, [](Quad& q) { return q.scaleX(); }},
        {"scaleY", 3, [](Quad& q) { return q.scaleY(); }},
        {"skewX", 0.25, [](Quad& q) { return q.skewX(); }},
        {"skewY", -0.25, [](Quad& q) { return q.skewY(); }},
        {"rotation", 0.5, [](Quad& q) { return q.rotation(); }},
        {"alpha", 0.75, [](Quad& q) { return q.alpha(); }},
        {"width", 40, [](Quad& q) { return q.width(); }},
        {"height", 30, [](Quad& q) { return q.height(); }},
        {"color", 0x445566, [](Quad& q) { return static_cast<double>(q.color()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh quad for each case, so that no value read here depends on an earlier case's
        // write.
        auto quad = std::make_shared<Quad>(10, 20, 0x112233);
        auto property = PropertyRegistry::find(*quad, c.name);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->name(), c.name);
        property->set(*quad, c.written);
        // Reading through the quad's accessor first shows that the write reached the object; get
        // alone could agree with a set that stored the value elsewhere.
        EXPECT_EQ(c.read(*quad), c.written);
        EXPECT_EQ(property->get(*quad), c.written);
    }
    // A colour written as a signed 32-bit pattern keeps its bits.
    auto quad = std::make_shared<Quad>(10, 20);
    // The sum is -5517841, whose 32-bit pattern is 0xffabcdef; the quad then reports the low 24
    // bits, 0xabcdef.
    PropertyRegistry::find(*quad, "color")->set(*quad, -16777216.0 + 0xabcdef);
    EXPECT_EQ(quad->color(), 0xabcdefu);

    // A sprite has the display object's properties, but no colour; names are exact.
    auto sprite = std::make_shared<Sprite>();
    EXPECT_NE(PropertyRegistry::find(*sprite, "rotation"), nullptr);
    EXPECT_EQ(PropertyRegistry::find(*sprite, "color"), nullptr);
    EXPECT_EQ(PropertyRegistry::find(*quad, "X"), nullptr);
    EXPECT_EQ(PropertyRegistry::find(*quad, "visible"), nullptr);
}

TEST(PropertyRegistryTest, ApplicationClassesRegisterTheirOwn) {
    auto ball = std::make_shared<Ball>();
    auto rubber = std::make_shared<RubberBall>();
    EXPECT_EQ(PropertyRegistry::find(*ball, "speed"), nullptr);

    PropertyRegistry::registerProperty<Ball>("speed", &Ball::speed, &Ball::setSpeed);
    // The getter's int arrives as a double, 3 as 3.0, and the setter cuts off any fraction before
    // storing.
    PropertyRegistry::registerProperty<Ball>(
        "bounces", [](Ball& b) { return b.bounces; },
        [](Ball& b, double v) { b.bounces = static_cast<int>(v); });
    PropertyRegistry::registerProperty<Ball>(
        "owner", [](Ball&) { return std::optional<double>(); }, [](Ball&, double) {});

    auto speed = PropertyRegistry::find(*rubber, "speed");  // a subclass inherits it
    ASSERT_NE(speed, nullptr);
    speed->set(*rubber, 9);
    EXPECT_EQ(rubber->speed(), 9);
    EXPECT_EQ(PropertyRegistry::find(*ball, "bounces")->get(*ball), 3.0);
    // A member that holds no number is still a member.
    auto owner = PropertyRegistry::find(*ball, "owner");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->get(*ball), std::nullopt);

    // A later registration wins for the objects that it covers, and only for them.
    PropertyRegistry::registerProperty<RubberBall>(
        "speed", [](RubberBall& b) { return b.speed() * 10; },
        [](RubberBall& b, double v) { b.setSpeed(v / 10); });
    // The 9 written through Ball's setter is still in the inherited field, and the newer getter
    // multiplies it by 10.
    EXPECT_EQ(PropertyRegistry::find(*rubber, "speed")->get(*rubber), 90.0);
    EXPECT_EQ(PropertyRegistry::find(*ball, "speed")->get(*ball), 2.0);

    // The class reset forgets them and keeps the display objects' names.
    velmora::native::ClassState::resetAll();
    EXPECT_EQ(PropertyRegistry::find(*ball, "speed"), nullptr);
    EXPECT_NE(PropertyRegistry::find(*std::make_shared<Sprite>(), "x"), nullptr);
}

}  // namespace
