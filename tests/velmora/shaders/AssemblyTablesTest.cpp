/*
 * Looks up opcodes, register files and sampler options by name and checks that each search leads
 * to the right table row or to null. The first test walks the tables themselves, so rows added
 * later are covered as well; the second uses chosen aliases, near misses and a few known field
 * values. Lookups are compared by address, which ties the results to the shared tables rather than
 * to copies.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "velmora/shaders/AssemblyTables.h"

namespace {

using velmora::shaders::AssemblyTables;
using Format = velmora::native::display3D::ShaderFormat;

// Every row is found under its own name, whatever order the names sort in.
TEST(AssemblyTablesTest, EveryRowIsFoundUnderItsName) {
    // Comparing with &row means that two rows sharing a name would fail here, since one lookup can
    // return only one address.
    for (const auto& row : Format::OPCODES) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AssemblyTables::findOpcode(row.name), &row);
        EXPECT_EQ(AssemblyTables::nameOf(row), row.name);
    }
    for (const auto& row : Format::REGISTER_FILES) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AssemblyTables::findRegisterFile(row.name), &row);
        EXPECT_EQ(AssemblyTables::nameOf(row), row.name);
    }
    for (const auto& row : Format::SAMPLER_OPTIONS) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AssemblyTables::findSamplerOption(row.name), &row);
    }
}

TEST(AssemblyTablesTest, AliasesLeadToTheirFilesAndOtherNamesToNothing) {
    struct Case {
        std::string_view name;
        const char* file;  // null: no register file
    };
    // The last name is given with an explicit length of 2, so its zero byte is part of it. A
    // lookup that stopped at the zero would wrongly find the alias "v".
    const Case cases[] = {
        {"op", "vo"},
        {"i", "vi"},
        {"v", "vi"},
        {"fi", "vi"},
        {"oc", "fo"},
        {"od", "fd"},
        {"VC", nullptr},
        {"", nullptr},
        {"vcc", nullptr},
        {"o", nullptr},
        {"f", nullptr},
        {"fz", nullptr},
        {std::string_view("v\0", 2), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const Format::RegisterFile* file = AssemblyTables::findRegisterFile(c.name);
        if (c.file == nullptr) {
            EXPECT_EQ(file, nullptr);
        } else {
            // Fatal on purpose: the next line dereferences the pointer.
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(AssemblyTables::nameOf(*file), c.file);
        }
    }

    // Near misses of real names: a different case, a prefix, a changed last letter and one letter
    // too many. A lookup that compared only some of the characters would accept one of them.
    EXPECT_EQ(AssemblyTables::findOpcode("MOV"), nullptr);
    EXPECT_EQ(AssemblyTables::findOpcode("mo"), nullptr);
    EXPECT_EQ(AssemblyTables::findOpcode("ted"), nullptr);
    EXPECT_EQ(AssemblyTables::findOpcode("movv"), nullptr);
    EXPECT_EQ(AssemblyTables::findSamplerOption("Linear"), nullptr);
    EXPECT_EQ(AssemblyTables::findSamplerOption("clamp_u"), nullptr);

    // The fields of rows found by hand-picked names.
    const Format::Opcode* tex = AssemblyTables::findOpcode("tex");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->code, 0x28u);
    EXPECT_EQ(tex->operands, 3u);
    const Format::SamplerOption* wrap = AssemblyTables::findSamplerOption("wrap");
    ASSERT_NE(wrap, nullptr);
    // Together the two fields describe a sampler-word bit: 1 shifted left by 20 is 0x00100000.
    EXPECT_EQ(wrap->shift, 20u);
    EXPECT_EQ(wrap->value, 1u);
}

}  // namespace
