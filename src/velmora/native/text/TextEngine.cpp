/*
 * Holds the process's current engine with a stamp that use() renews, by which layouts and
 * renderers notice a switch. The state is made on first access, with the default engine and stamp
 * 0.
 */
#include "velmora/native/text/TextEngine.h"

#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/display/nextRevision.h"
#include "velmora/native/text/PangoTextEngine.h"

namespace velmora::native::text {

namespace {

struct Current {
    std::shared_ptr<TextEngine> engine;
    std::uint64_t generation = 0;
};

Current& state() {
    static Lasting<Current> current(Current{PangoTextEngine::instance(), 0});
    // A static initializer, so the hook is added once. It leaves the stamp alone if the default
    // engine is already current.
    static const bool registered = ClassState::addResetHook([] {
        if (current->engine != PangoTextEngine::instance()) TextEngine::use(nullptr);
    });
    (void)registered;
    return *current;
}

}  // namespace

const std::shared_ptr<TextEngine>& TextEngine::current() {
    return state().engine;
}

void TextEngine::use(std::shared_ptr<TextEngine> engine) {
    Current& current = state();
    current.engine = engine ? std::move(engine) : PangoTextEngine::instance();
    current.generation = display::nextRevision();
}

std::uint64_t TextEngine::generation() {
    return state().generation;
}

}  // namespace velmora::native::text
