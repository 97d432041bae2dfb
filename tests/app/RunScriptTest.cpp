#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ChildProcess.h"

namespace {

using namespace app_test;
namespace fs = std::filesystem;

// scripts/run.sh --help prints the usage at once: from a copy of the
// scripts in a tree with no build, whose set-up script fails if it runs, it
// prints nothing but what the program prints for --help when it bears the
// script's name, and builds nothing.
TEST(RunScriptTest, HelpPrintsTheProgramsUsageWithoutInstallingOrBuilding) {
    const fs::path tree =
        fs::path(::testing::TempDir()) / ("run_script_help_" + std::to_string(getpid()));
    fs::remove_all(tree);
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree / "program");
    fs::copy_file(RUN_SCRIPT, tree / "scripts" / "run.sh");
    std::ofstream(tree / "scripts" / "setup.sh") << "echo 'setup.sh ran' >&2\nexit 1\n";
    fs::create_symlink(VELMORA_APP_PROGRAM, tree / "program" / "run.sh");

    ChildProcess program({(tree / "program" / "run.sh").string(), "--help"});
    ASSERT_TRUE(program.wait(std::chrono::seconds(120))) << program.ending();
    ASSERT_EQ(program.ending(), "exited with 0") << program.errors();
    ASSERT_EQ(program.output().rfind("usage: run.sh ", 0), 0u) << program.output();

    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        ChildProcess script({"/bin/bash", (tree / "scripts" / "run.sh").string(), option});
        ASSERT_TRUE(script.wait(std::chrono::seconds(60))) << script.ending();
        EXPECT_EQ(script.ending(), "exited with 0") << script.errors();
        EXPECT_EQ(script.output(), program.output());
        EXPECT_EQ(script.errors(), "");
        EXPECT_FALSE(fs::exists(tree / "build"));
    }
    fs::remove_all(tree);
}

}  // namespace
