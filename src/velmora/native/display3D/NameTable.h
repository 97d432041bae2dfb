// One set of GPU names (blend factors, compare modes, ...) as a constexpr
// table of {name, value}: names are parsed from std::string_view without
// allocating, and values named again for messages. Each name class holds its
// table and parses with it.
//
//   constexpr std::array<NameTable::Entry<Face>, 2> NAMES{{{"front", Face::FRONT}, ...}};
//   Face face = NameTable::parse(NAMES, name, "triangle face");   // ArgumentError if unknown
//   const char* text = NameTable::name(NAMES, face);
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velmora::native::display3D {

class NameTable {
public:
    NameTable() = delete;

    template <class Value>
    struct Entry {
        const char* name;
        Value value;
    };

    // The value of the name; ArgumentError "Invalid <kind>: "<name>"" when the
    // table lacks it.
    template <class Value, std::size_t N>
    static Value parse(const std::array<Entry<Value>, N>& table, std::string_view name,
                       const char* kind) {
        for (const Entry<Value>& entry : table) {
            if (name == entry.name) return entry.value;
        }
        refuse(kind, name);
    }

    // The name of a value of the table.
    template <class Value, std::size_t N>
    static constexpr const char* name(const std::array<Entry<Value>, N>& table, Value value) {
        for (const Entry<Value>& entry : table) {
            if (entry.value == value) return entry.name;
        }
        return "";
    }

    [[noreturn]] static void refuse(const char* kind, std::string_view name);
};

}  // namespace velmora::native::display3D
