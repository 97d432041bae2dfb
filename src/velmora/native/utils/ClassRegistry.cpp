/*
 * Maps qualified names to class objects in one program-wide table, built with the host's classes
 * on first use and rebuilt by the reset hook.
 */
#include "velmora/native/utils/ClassRegistry.h"

#include <map>
#include <string>

#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/desktop/NativeApplication.h"

namespace velmora::native::utils {

namespace {

using Table = std::map<std::string, std::shared_ptr<Class>, std::less<>>;

// Serves both the first build and the reset, so a class added here is present after either.
void addBuiltIns(Table& table) {
    const auto& application = desktop::NativeApplication::classObject();
    table[application->name()] = application;
}

Table& table() {
    static Lasting<Table> classes([] {
        Table built;
        addBuiltIns(built);
        return built;
    }());
    // Classes that tests register go; the host's own stay.
    static const bool registered = ClassState::addResetHook([] {
        classes->clear();
        addBuiltIns(*classes);
    });
    (void)registered;
    return *classes;
}

}  // namespace

void ClassRegistry::add(const std::shared_ptr<Class>& cls) {
    if (!cls) throw TypeError::nullReference();
    table()[cls->name()] = cls;
}

std::shared_ptr<Class> ClassRegistry::find(std::string_view name) {
    const Table& classes = table();
    // std::less<> in Table lets find compare the string_view directly, without building a
    // std::string.
    const auto found = classes.find(name);
    return found == classes.end() ? nullptr : found->second;
}

}  // namespace velmora::native::utils
