/*
 * Checks the callable wrapper: equality and identity, reported parameter count, argument
 * conversion, refusal of arguments of the wrong class, and the lifetime of a bound object.
 * Callables come from lambdas through of, from an object and a method through bind or bindWeak, or
 * from a body with a stated count through fromBody. A call takes loose values, converts them to
 * the parameter types and gives back a value. The lifetime tests depend on their order of steps:
 * the owner is dropped first, and the callable is examined after.
 */
#include "velmora/native/Function.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "velmora/events/EnterFrameEvent.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/events/TouchEvent.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/Value.h"
#include "velmora/native/display/Sprite.h"

namespace {

struct Listener : velmora::native::Object {
    int calls = 0;
    void onEvent(const velmora::native::Value&) { ++calls; }
    int add(int a, int b) { return a + b; }
};

// Bindings made separately are equal when object and method both match. The second pair differs in
// the object alone, so the object must take part in the comparison.
TEST(FunctionTest, BindingOneMethodOfOneObjectTwiceGivesEqualValues) {
    Listener l;
    EXPECT_EQ(velmora::native::Function::bind(&l, &Listener::onEvent),
              velmora::native::Function::bind(&l, &Listener::onEvent));
    Listener other;
    EXPECT_FALSE(velmora::native::Function::bind(&l, &Listener::onEvent) ==
                 velmora::native::Function::bind(&other, &Listener::onEvent));
}

// Equality of lambdas follows the wrapper, not the code inside: two of() calls with the same empty
// body differ, while a copy shares the identity of what it was copied from.
TEST(FunctionTest, TwoLambdasDifferAndCopiesKeepIdentity) {
    auto a = velmora::native::Function::of([] {});
    auto b = velmora::native::Function::of([] {});
    auto copy = a;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a, copy);
}

TEST(FunctionTest, ArityIsDeducedFromZeroToEightParameters) {
    using velmora::native::Function;
    using V = const velmora::native::Value&;
    EXPECT_EQ(Function::of([] {}).length(), 0);
    EXPECT_EQ(Function::of([](int) {}).length(), 1);
    EXPECT_EQ(Function::of([](int, double) {}).length(), 2);
    EXPECT_EQ(Function::of([](V, V, V) {}).length(), 3);
    EXPECT_EQ(Function::of([](V, V, V, V) {}).length(), 4);
    EXPECT_EQ(Function::of([](V, V, V, V, V) {}).length(), 5);
    EXPECT_EQ(Function::of([](V, V, V, V, V, V) {}).length(), 6);
    EXPECT_EQ(Function::of([](V, V, V, V, V, V, V) {}).length(), 7);
    EXPECT_EQ(Function::of([](V, V, V, V, V, V, V, V) {}).length(), 8);
    Listener l;
    // The bound object is not counted: add declares two ints, so the length is 2.
    EXPECT_EQ(Function::bind(&l, &Listener::add).length(), 2);
    // The body has one parameter of its own, yet the length is the 0 passed in. fromBody reports
    // the stated count instead of deducing one.
    EXPECT_EQ(Function::fromBody(0, [](auto) { return velmora::native::Value(); }).length(), 0);
}

TEST(FunctionTest, CallsConvertArgumentsAndMissingOnesArriveAsNull) {
    Listener l;
    auto add = velmora::native::Function::bind(&l, &Listener::add);
    // The text "3" is converted for the int parameter, so the method adds 2 + 3.
    EXPECT_EQ(add(2, "3").toInt(), 5);
    // Starts as a non-null value, so that null afterwards must come from the call.
    velmora::native::Value seen = 1;
    auto f = velmora::native::Function::of([&](const velmora::native::Value& v) { seen = v; });
    f();
    EXPECT_TRUE(seen.isNull());
    // An empty Function throws when called, unlike a weak binding whose object is gone, which
    // gives null.
    EXPECT_THROW(velmora::native::Function()(), velmora::native::TypeError);
}

// An argument of another class than its parameter's is refused with the
// host's whole message, which names both classes: an "enterFrame" listener
// that takes a touch event tells its author what went wrong.
TEST(FunctionTest, AnArgumentOfTheWrongClassIsRefusedNamingBothClasses) {
    using velmora::events::TouchEvent;
    // Takes a sprite pointer, so that the class check is tested through a bound method as well as
    // through a lambda.
    struct Holder : velmora::native::Object {
        void onSprite(const std::shared_ptr<velmora::native::display::Sprite>&) {}
    } holder;
    const auto touchListener =
        velmora::native::Function::of([](const std::shared_ptr<TouchEvent>&) {});
    // The event's type must match the name the listener is registered under below, or the
    // dispatcher would not reach the listener and nothing would be thrown.
    const auto enterFrame = std::make_shared<velmora::events::EnterFrameEvent>("enterFrame", 0.5);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"an enter-frame event dispatched to a touch listener",
         [&] {
             const auto dispatcher = std::make_shared<velmora::events::EventDispatcher>();
             dispatcher->addEventListener("enterFrame", touchListener);
             dispatcher->dispatchEvent(enterFrame);
         },
         "Error #1034: Type Coercion failed: cannot convert velmora.events::EnterFrameEvent to "
         "velmora.events::TouchEvent."},
        {"a string for a touch event", [&] { touchListener("touch"); },
         "Error #1034: Type Coercion failed: cannot convert String to "
         "velmora.events::TouchEvent."},
        {"an event for a host sprite, to a bound method",
         [&] { velmora::native::Function::bind(&holder, &Holder::onSprite)(enterFrame); },
         "Error #1034: Type Coercion failed: cannot convert velmora.events::EnterFrameEvent to "
         "native.display::Sprite."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "accepted";
        } catch (const velmora::native::TypeError& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.errorID(), 1034);
        }
    }
}

TEST(FunctionTest, ReferenceParametersReceiveConvertedValuesThatLiveThroughTheCall) {
    auto shout = velmora::native::Function::of([](const std::string& s) { return s + "!"; });
    // The lambda holds a reference, so the converted text must outlive its body. Sixty-four
    // characters exceed the small-string buffers of the common libraries; a reference that ended
    // too early would point at freed heap memory.
    EXPECT_EQ(shout(std::string(64, 'x')).toString(), std::string(64, 'x') + "!");
    EXPECT_EQ(shout(2.5).toString(), "2.5!");
    auto name = velmora::native::Function::of(
        [](const std::shared_ptr<Listener>& l) { return l ? l->qualifiedClassName() : "none"; });
    // Listener does not override the class name, so the one from its base appears.
    EXPECT_EQ(name(std::make_shared<Listener>()).toString(), "Object");
    // Null passes the class check and arrives as an empty pointer, which the lambda has to test
    // itself.
    EXPECT_EQ(name(nullptr).toString(), "none");
}

TEST(FunctionTest, SharedBindingKeepsItsObjectAliveAndWeakenedOneDoesNot) {
    auto owner = std::make_shared<Listener>();
    std::weak_ptr<Listener> watch = owner;
    // This binding takes a share in the ownership. It is what keeps the object after the owner is
    // reset.
    auto strong = velmora::native::Function::bind(owner, &Listener::onEvent);
    auto weak = strong.weakened();
    // Holding the object weakly does not change equality; object and method still match.
    EXPECT_EQ(weak, strong);
    owner.reset();
    ASSERT_FALSE(watch.expired());
    weak(1);
    EXPECT_EQ(watch.lock()->calls, 1);
    // Drops the last owner. The weak form must not have kept the object, so the watch expires
    // here.
    strong = nullptr;
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(weak.alive());
    EXPECT_TRUE(weak(1).isNull());
    // Only a strong method binding has a weak form; others stay as they are.
    auto lambda = velmora::native::Function::of([] {});
    EXPECT_EQ(lambda.weakened(), lambda);
    EXPECT_TRUE(lambda.weakened().alive());
}

TEST(FunctionTest, WeakBindingIsSkippedOnceItsObjectIsGone) {
    auto owner = std::make_shared<Listener>();
    // Takes the shared pointer but adds no ownership, so the reset below destroys the object while
    // the binding still exists.
    auto weak = velmora::native::Function::bindWeak(owner, &Listener::onEvent);
    weak(1);
    EXPECT_EQ(owner->calls, 1);
    EXPECT_TRUE(weak.alive());
    owner.reset();
    EXPECT_FALSE(weak.alive());
    EXPECT_TRUE(weak(1).isNull());
}

}  // namespace
