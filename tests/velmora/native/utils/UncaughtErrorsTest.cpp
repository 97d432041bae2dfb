/*
 * Drives the uncaught-error guard with callables that throw and checks what reaches the log, the
 * running count and the fatal-error slot. Errors thrown inside a guarded callable turn into a
 * false return plus one log line, while a direct handle call takes an exception pointer. The log
 * and the count are reached through static calls, so the tests share them.
 */
#include "velmora/native/utils/UncaughtErrors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "velmora/native/Log.h"
#include "velmora/native/RangeError.h"
#include "velmora/native/TypeError.h"
#include "velmora/native/utils/describeError.h"

namespace {

using velmora::native::utils::UncaughtErrors;

TEST(UncaughtErrorsTest, LogsEachErrorWithItsTypeAndMessageAndGoesOn) {
    velmora::native::LogCapture log;
    const bool ran =
        UncaughtErrors::guard([] { throw velmora::native::TypeError::nullReference(); });
    EXPECT_FALSE(ran);
    UncaughtErrors::guard([] { throw velmora::native::RangeError("Index 7 out of range", 1125); });
    UncaughtErrors::guard([] { throw std::out_of_range("vector::at"); });
    UncaughtErrors::guard([] { throw 42; });
    EXPECT_TRUE(UncaughtErrors::guard([] {}));
    UncaughtErrors::handle(nullptr);

    // The thrown int and the null pointer both give the unknown-type line. The guard around the
    // empty callable logs nothing, so six calls leave five entries.
    const std::vector<std::string> expected = {
        "Uncaught TypeError: " + velmora::native::TypeError::nullReference().message(),
        "Uncaught RangeError: Index 7 out of range",
        "Uncaught std::out_of_range: vector::at",
        "Uncaught exception of unknown type",
        "Uncaught exception of unknown type",
    };
    EXPECT_EQ(log.entries(), expected);
    EXPECT_EQ(UncaughtErrors::count(), 5u);
}

TEST(UncaughtErrorsTest, ALogThatFailsDoesNotLetTheErrorOut) {
    velmora::native::Log::setSink(
        [](const std::string&) { throw std::runtime_error("log is full"); });
    EXPECT_FALSE(UncaughtErrors::guard([] { throw velmora::native::Error("lost"); }));
    // The sink is static state; left in place, the throwing one would still be there for later
    // tests.
    velmora::native::Log::setSink(nullptr);
    EXPECT_EQ(UncaughtErrors::count(), 1u);
}

TEST(UncaughtErrorsTest, KeepsTheFirstFatalError) {
    EXPECT_FALSE(UncaughtErrors::fatalError());
    UncaughtErrors::reportFatal("Context3D not available!");
    UncaughtErrors::reportFatal("a later failure");
    EXPECT_EQ(UncaughtErrors::fatalError(), "Context3D not available!");
}

}  // namespace
