/*
 * Checks how execute fits a call's arguments to the number of parameters the target function
 * declares: surplus ones are dropped and missing ones arrive as null. Null functions are skipped,
 * and exceptions reach the caller. The table test hands each case a recorder, which writes the
 * arguments it receives as text into a vector owned by the loop, and that vector is then compared
 * with the expected texts.
 */
#include "velmora/utils/execute.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "velmora/native/ArgumentError.h"

namespace {

using velmora::utils::execute;

// A function declaring `declared` parameters that records the texts of the
// arguments it receives.
velmora::native::Function recorder(int declared, std::vector<std::string>& seen) {
    // The body holds seen by reference, so the vector must outlive the returned function.
    return velmora::native::Function::fromBody(
        declared, [&seen](std::span<const velmora::native::Value> args) {
            seen.clear();
            for (const auto& a : args)
                seen.push_back(a.toString());
            return velmora::native::Value();
        });
}

TEST(ExecuteTest, PassesExactlyTheDeclaredNumberOfArguments) {
    using Texts = std::vector<std::string>;
    struct Case {
        const char* name;
        int declared;
        std::function<void(const velmora::native::Function&)> run;
        Texts received;
    };
    const Case cases[] = {
        {"surplus dropped", 1, [](auto& f) { execute(f, 1, "two", 3.5); }, {"1"}},
        {"missing ones are null", 3, [](auto& f) { execute(f, "a"); }, {"a", "null", "null"}},
        {"rest parameter only", 0, [](auto& f) { execute(f, 1, 2); }, {}},
        {"exact", 2, [](auto& f) { execute(f, true, nullptr); }, {"true", "null"}},
        {"seven padded", 7, [](auto& f) { execute(f); }, Texts(7, "null")},
        {"nine padded",
         9,
         [](auto& f) { execute(f, 1, 2); },
         {"1", "2", "null", "null", "null", "null", "null", "null", "null"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker survives if the body never runs. With an empty vector instead, the case
        // declaring 0 parameters would pass even without a call.
        Texts seen = {"not called"};
        c.run(recorder(c.declared, seen));
        EXPECT_EQ(seen, c.received);
    }
}

TEST(ExecuteTest, TypedParametersBeyondTheArgumentsReceiveNull) {
    // Starts out non-null, so the final check proves that a null was passed for b.
    velmora::native::Value second = 1;
    execute(
        velmora::native::Function::of([&](int, const velmora::native::Value& b) { second = b; }),
        5);
    EXPECT_TRUE(second.isNull());
}

TEST(ExecuteTest, ANullFunctionIsIgnored) {
    EXPECT_NO_THROW(execute(velmora::native::Function(), 1, 2));
    EXPECT_NO_THROW(execute(nullptr));
}

TEST(ExecuteTest, ExceptionsPassThroughUnchanged) {
    auto failing =
        velmora::native::Function::of([] { throw velmora::native::ArgumentError("bad", 2004); });
    try {
        execute(failing);
        // Reached only if execute returns normally, which would mean the error was swallowed.
        FAIL() << "no error";
    } catch (const velmora::native::ArgumentError& e) {
        EXPECT_EQ(e.message(), "bad");
        EXPECT_EQ(e.errorID(), 2004);
    }
    // An exception type from outside velmora::native must get through with its type intact too.
    auto foreign = velmora::native::Function::of([](int) { throw std::runtime_error("foreign"); });
    EXPECT_THROW(execute(foreign, 1), std::runtime_error);
}

}  // namespace
