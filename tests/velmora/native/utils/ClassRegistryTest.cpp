/*
 * Checks a process-wide table of classes keyed by exact name, where adding a name again replaces
 * its class and a reset drops what the test added.
 */
#include "velmora/native/utils/ClassRegistry.h"

#include <gtest/gtest.h>

#include "velmora/native/ClassState.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/getDefinitionByName.h"

namespace {

using velmora::native::utils::ClassRegistry;

struct Scene : velmora::native::Object {};

TEST(ClassRegistryTest, RegisteredClassesAreFoundByNameUntilTheReset) {
    auto first = std::make_shared<velmora::native::Class>("app::Scene",
                                                          [] { return std::make_shared<Scene>(); });
    // This one has no factory: registering and finding a class does not create an instance.
    auto second = std::make_shared<velmora::native::Class>("app::Scene", nullptr);
    ClassRegistry::add(first);
    EXPECT_EQ(velmora::native::utils::getDefinitionByName("app::Scene"), first);
    ClassRegistry::add(second);  // the same name: replaced
    EXPECT_EQ(ClassRegistry::find("app::Scene"), second);
    EXPECT_EQ(ClassRegistry::find("app::scene"), nullptr);  // names are exact
    EXPECT_THROW(ClassRegistry::add(nullptr), velmora::native::TypeError);

    velmora::native::ClassState::resetAll();
    EXPECT_EQ(ClassRegistry::find("app::Scene"), nullptr);
    // The test never adds this class, so it has to be found after a reset without a new
    // registration by the caller.
    EXPECT_NE(ClassRegistry::find("native.desktop::NativeApplication"), nullptr);
}

}  // namespace
