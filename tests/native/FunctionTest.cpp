/*
 * Checks how native::Function wraps methods and lambdas: when two wrappers are equal, how many
 * parameters they report, how call arguments are converted, and who keeps a bound object alive.
 * Strong and weak bindings of the same method compare equal, yet only the strong one owns its
 * object. The tests watch that ownership through a weak_ptr and the listener's call count.
 */
#include "native/Function.h"

#include <gtest/gtest.h>

#include "native/Value.h"

namespace {

struct Listener : native::Object {
    int calls = 0;
    void onEvent(const native::Value&) { ++calls; }
    int add(int a, int b) { return a + b; }
};

TEST(FunctionTest, BindingOneMethodOfOneObjectTwiceGivesEqualValues) {
    Listener l;
    // Equality follows the object and the method together: two separate binds match, while the
    // same method on another object does not.
    EXPECT_EQ(native::Function::bind(&l, &Listener::onEvent),
              native::Function::bind(&l, &Listener::onEvent));
    Listener other;
    EXPECT_FALSE(native::Function::bind(&l, &Listener::onEvent) ==
                 native::Function::bind(&other, &Listener::onEvent));
}

TEST(FunctionTest, TwoLambdasDifferAndCopiesKeepIdentity) {
    auto a = native::Function::of([] {});
    auto b = native::Function::of([] {});
    auto copy = a;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a, copy);
}

TEST(FunctionTest, ArityIsDeducedFromZeroToEightParameters) {
    using native::Function;
    using V = const native::Value&;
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
    EXPECT_EQ(Function::bind(&l, &Listener::add).length(), 2);
    // A generic lambda has no fixed parameter list to deduce from, so fromBody is given the
    // length, here 0.
    EXPECT_EQ(Function::fromBody(0, [](auto) { return native::Value(); }).length(), 0);
}

TEST(FunctionTest, CallsConvertArgumentsAndMissingOnesArriveAsNull) {
    Listener l;
    auto add = native::Function::bind(&l, &Listener::add);
    EXPECT_EQ(add(2, "3").toInt(), 5);
    // Starts as 1, so that a null afterwards proves that f() ran and was handed null for its
    // missing argument.
    native::Value seen = 1;
    auto f = native::Function::of([&](const native::Value& v) { seen = v; });
    f();
    EXPECT_TRUE(seen.isNull());
    // An empty Function throws when called, unlike a weak binding whose object has gone, which
    // returns null.
    EXPECT_THROW(native::Function()(), native::TypeError);
}

TEST(FunctionTest, ReferenceParametersReceiveConvertedValuesThatLiveThroughTheCall) {
    auto shout = native::Function::of([](const std::string& s) { return s + "!"; });
    // 64 characters exceed the usual inline buffer of std::string, so a converted temporary that
    // died before the body ran would leave a reference to freed heap memory.
    EXPECT_EQ(shout(std::string(64, 'x')).toString(), std::string(64, 'x') + "!");
    EXPECT_EQ(shout(2.5).toString(), "2.5!");
    auto name = native::Function::of(
        [](const std::shared_ptr<Listener>& l) { return l ? l->qualifiedClassName() : "none"; });
    EXPECT_EQ(name(std::make_shared<Listener>()).toString(), "Object");
    EXPECT_EQ(name(nullptr).toString(), "none");
}

TEST(FunctionTest, SharedBindingKeepsItsObjectAliveAndWeakenedOneDoesNot) {
    auto owner = std::make_shared<Listener>();
    std::weak_ptr<Listener> watch = owner;
    auto strong = native::Function::bind(owner, &Listener::onEvent);
    auto weak = strong.weakened();
    EXPECT_EQ(weak, strong);
    // From here the strong binding is the only owner, so the object must survive until strong is
    // cleared.
    owner.reset();
    ASSERT_FALSE(watch.expired());
    weak(1);
    EXPECT_EQ(watch.lock()->calls, 1);
    strong = nullptr;
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(weak.alive());
    EXPECT_TRUE(weak(1).isNull());
    // Only a strong method binding has a weak form; others stay as they are.
    auto lambda = native::Function::of([] {});
    EXPECT_EQ(lambda.weakened(), lambda);
    EXPECT_TRUE(lambda.weakened().alive());
}

TEST(FunctionTest, WeakBindingIsSkippedOnceItsObjectIsGone) {
    auto owner = std::make_shared<Listener>();
    auto weak = native::Function::bindWeak(owner, &Listener::onEvent);
    weak(1);
    EXPECT_EQ(owner->calls, 1);
    EXPECT_TRUE(weak.alive());
    owner.reset();
    EXPECT_FALSE(weak.alive());
    // The call is skipped and gives null without touching the destroyed listener.
    EXPECT_TRUE(weak(1).isNull());
}

}  // namespace
