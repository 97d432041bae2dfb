/*
 * Tests that a Class builds objects through the factory it was given, and yields null when there
 * is no factory or the factory returns an empty pointer.
 */
#include "velmora/native/Class.h"

#include <gtest/gtest.h>

namespace {

struct Thing : velmora::native::Object {
    std::string qualifiedClassName() const override { return "app::Thing"; }
};

TEST(ClassTest, MakesANewInstanceOnEveryCallAndPrintsItsShortName) {
    velmora::native::Class cls("app::Thing", [] { return std::make_shared<Thing>(); });
    auto first = cls.newInstance();
    auto second = cls.newInstance();
    // Stops the test here on null, since first is dereferenced below.
    ASSERT_NE(first, nullptr);
    // Both objects are still held, so their addresses can't coincide through reuse.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->qualifiedClassName(), "app::Thing");
    EXPECT_EQ(cls.name(), "app::Thing");
    EXPECT_EQ(cls.toString(), "[class Thing]");
}

TEST(ClassTest, AClassWithoutAFactoryOrWhoseFactoryMakesNothingGivesNull) {
    EXPECT_EQ(velmora::native::Class("A", nullptr).newInstance(), nullptr);
    EXPECT_EQ(velmora::native::Class("B", [] { return std::shared_ptr<velmora::native::Object>(); })
                  .newInstance(),
              nullptr);
}

}  // namespace
