// Runs every test from clean class-wide state.
#include <gtest/gtest.h>

#include "velmora/native/ClassState.h"

namespace {
class ResetClassState : public testing::EmptyTestEventListener {
    // GoogleTest calls this before it constructs the test's fixture, so what a SetUp registers is
    // not reset again.
    void OnTestStart(const testing::TestInfo&) override { velmora::native::ClassState::resetAll(); }
};
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The listener list takes ownership and deletes the listener.
    testing::UnitTest::GetInstance()->listeners().Append(new ResetClassState);
    return RUN_ALL_TESTS();
}
