/*
 * Keeps the mouse settings in one program-wide state object, which the setters change and the
 * reset hook overwrites with a fresh one.
 */
#include "velmora/native/ui/Mouse.h"

#include "velmora/native/ArgumentError.h"
#include "velmora/native/ClassState.h"
#include "velmora/native/Lasting.h"
#include "velmora/native/ui/MouseCursor.h"

namespace velmora::native::ui {

namespace {

struct State {
    bool supportsCursor = true;
    std::string cursor = MouseCursor::AUTO;
};

// Built on first call, so it is ready even for a static initializer that runs before this file's
// own.
State& state() {
    static Lasting<State> s;
    return *s;
}

const bool REGISTERED = ClassState::addResetHook([] { state() = State(); });

}  // namespace

bool Mouse::supportsCursor() {
    return state().supportsCursor;
}

void Mouse::setSupportsCursor(bool supportsCursor) {
    state().supportsCursor = supportsCursor;
}

// The reference follows later changes; copy the string to keep the old name.
const std::string& Mouse::cursor() {
    return state().cursor;
}

void Mouse::setCursor(const std::string& cursor) {
    if (cursor != MouseCursor::AUTO && cursor != MouseCursor::BUTTON) {
        throw ArgumentError("Unknown mouse cursor: " + cursor);
    }
    state().cursor = cursor;
}

}  // namespace velmora::native::ui
