#include "velmora/shaders/AssemblyTables.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace velmora::shaders {

namespace {

using Format = native::display3D::ShaderFormat;

// A name of a table and the row of the table that it names.
struct NamedRow {
    std::string_view name;
    std::size_t row;
};

// The order of std::string_view's comparison, compared in line: the names
// are short, so a call to compare memory would cost more than the letters.
constexpr bool before(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

template <std::size_t N>
constexpr std::array<NamedRow, N> sortedByName(std::array<NamedRow, N> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const NamedRow& a, const NamedRow& b) { return before(a.name, b.name); });
    return entries;
}

// The rows' names as views, so that no step measures a name again.
template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> namesOf(const std::array<Row, N>& rows) {
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i)
        names[i] = rows[i].name;
    return names;
}

template <std::size_t N>
constexpr bool namesAreUnique(const std::array<NamedRow, N>& sorted) {
    for (std::size_t i = 1; i < N; ++i) {
        if (sorted[i - 1].name == sorted[i].name) return false;
    }
    return true;
}

template <class Row, std::size_t N>
constexpr std::array<NamedRow, N> indexByName(const std::array<Row, N>& rows) {
    std::array<NamedRow, N> entries{};
    for (std::size_t i = 0; i < N; ++i)
        entries[i] = {rows[i].name, i};
    return sortedByName(entries);
}

// Alias names of register files and the file each stands for.
constexpr std::pair<std::string_view, std::string_view> REGISTER_ALIASES[] = {
    {"op", "vo"}, {"i", "vi"}, {"v", "vi"}, {"oc", "fo"}, {"od", "fd"}, {"fi", "vi"},
};

constexpr std::size_t REGISTER_KEYS = Format::REGISTER_FILES.size() + std::size(REGISTER_ALIASES);

constexpr std::array<NamedRow, REGISTER_KEYS> registerIndex() {
    std::array<NamedRow, REGISTER_KEYS> entries{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < Format::REGISTER_FILES.size(); ++i)
        entries[n++] = {Format::REGISTER_FILES[i].name, i};
    for (const auto& [alias, target] : REGISTER_ALIASES) {
        for (std::size_t i = 0; i < Format::REGISTER_FILES.size(); ++i) {
            if (Format::REGISTER_FILES[i].name == target) entries[n++] = {alias, i};
        }
    }
    return sortedByName(entries);
}

// The tables of the assembler: constant data, sorted by name at compile time,
// so nothing is built at run time and nothing is torn down at exit.
constexpr auto OPCODES_BY_NAME = indexByName(Format::OPCODES);
constexpr auto REGISTERS_BY_NAME = registerIndex();
constexpr auto SAMPLER_OPTIONS_BY_NAME = indexByName(Format::SAMPLER_OPTIONS);
static_assert(namesAreUnique(OPCODES_BY_NAME) && namesAreUnique(REGISTERS_BY_NAME) &&
              namesAreUnique(SAMPLER_OPTIONS_BY_NAME));
// An alias whose file is missing would leave an empty name, sorted first.
static_assert(!REGISTERS_BY_NAME.front().name.empty(), "every alias names a register file");

template <class Row, std::size_t N, std::size_t M>
const Row* lookup(const std::array<Row, N>& rows, const std::array<NamedRow, M>& names,
                  std::string_view key) {
    auto it = std::lower_bound(
        names.begin(), names.end(), key,
        [](const NamedRow& entry, std::string_view k) { return before(entry.name, k); });
    return it != names.end() && it->name == key ? &rows[it->row] : nullptr;
}

constexpr auto OPCODE_NAMES = namesOf(Format::OPCODES);
constexpr auto REGISTER_FILE_NAMES = namesOf(Format::REGISTER_FILES);

}  // namespace

const Format::Opcode* AssemblyTables::findOpcode(std::string_view name) {
    return lookup(Format::OPCODES, OPCODES_BY_NAME, name);
}

const Format::RegisterFile* AssemblyTables::findRegisterFile(std::string_view name) {
    return lookup(Format::REGISTER_FILES, REGISTERS_BY_NAME, name);
}

const Format::SamplerOption* AssemblyTables::findSamplerOption(std::string_view name) {
    return lookup(Format::SAMPLER_OPTIONS, SAMPLER_OPTIONS_BY_NAME, name);
}

std::string_view AssemblyTables::nameOf(const Format::Opcode& row) {
    return OPCODE_NAMES[static_cast<std::size_t>(&row - Format::OPCODES.data())];
}

std::string_view AssemblyTables::nameOf(const Format::RegisterFile& row) {
    return REGISTER_FILE_NAMES[static_cast<std::size_t>(&row - Format::REGISTER_FILES.data())];
}

}  // namespace velmora::shaders
