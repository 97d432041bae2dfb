/*
 * Keeps one process-wide cursor name and support flag behind the Mouse accessors, and puts both
 * back to their defaults when the ClassState reset hooks run.
 */
#include "native/ui/Mouse.h"

#include "native/ArgumentError.h"
#include "native/ClassState.h"
#include "native/Lasting.h"
#include "native/ui/MouseCursor.h"

namespace native::ui {

namespace {

struct State {
    bool supportsCursor = true;
    std::string cursor = MouseCursor::AUTO;
};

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

const std::string& Mouse::cursor() {
    return state().cursor;
}

void Mouse::setCursor(const std::string& cursor) {
    // Checked before the assignment, so a rejected name leaves the previous cursor in place.
    if (cursor != MouseCursor::AUTO && cursor != MouseCursor::BUTTON) {
        throw ArgumentError("Unknown mouse cursor: " + cursor);
    }
    state().cursor = cursor;
}

}  // namespace native::ui
