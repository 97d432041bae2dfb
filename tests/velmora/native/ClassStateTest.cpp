#include "velmora/native/ClassState.h"

#include <gtest/gtest.h>

namespace {

using velmora::native::ClassState;

// What the hooks below record. The hooks stay registered for the rest of the
// process, so they do nothing once the test has switched them off.
struct Probe {
    bool armed = false;     // the first hook registers the others once
    bool counting = false;  // the others count their runs
    int lateRuns = 0;
    int chainRuns = 0;
};
Probe sProbe;

// Registers a copy of itself every time it runs.
void chain() {
    if (!sProbe.counting) return;
    ++sProbe.chainRuns;
    ClassState::addResetHook(chain);
}

TEST(ClassStateTest, HooksRegisteredDuringAResetRunInThatPassAndEveryPassEnds) {
    sProbe = Probe{true, true, 0, 0};
    // Like a teardown that reaches classes for the first time, the hook
    // registers enough hooks to move the list, and then still uses what it
    // captured.
    Probe* const probe = &sProbe;
    ClassState::addResetHook([probe] {
        if (!probe->armed) return;
        for (int i = 0; i < 64; ++i) {
            ClassState::addResetHook([probe] {
                if (probe->counting) ++probe->lateRuns;
            });
        }
        ClassState::addResetHook(chain);
        probe->armed = false;
    });

    ClassState::resetAll();
    EXPECT_FALSE(sProbe.armed);
    EXPECT_EQ(sProbe.lateRuns, 64);  // registered during the pass: run in it
    // The chain hook ran once; the copy it registered waits for the next pass.
    EXPECT_EQ(sProbe.chainRuns, 1);

    ClassState::resetAll();
    EXPECT_EQ(sProbe.lateRuns, 128);
    // Both chain hooks ran, then the two copies they registered during this
    // pass; the copies those registered wait.
    EXPECT_EQ(sProbe.chainRuns, 5);
    sProbe.counting = false;
}

}  // namespace
