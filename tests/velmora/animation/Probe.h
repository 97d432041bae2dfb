// Stand-ins for animation tests: a plain object with numeric members that
// keep exactly what is written (no clamping or wrapping, unlike display
// objects), a member that holds no number, and a log of every write in order;
// and a callback that logs the arguments it receives.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "velmora/animation/PropertyRegistry.h"
#include "velmora/native/Function.h"
#include "velmora/native/Object.h"
#include "velmora/native/Value.h"

namespace animationtest {

using Log = std::vector<std::string>;

// Logs its name followed by the texts of the arguments it receives.
inline velmora::native::Function logger(Log& log, std::string name) {
    return velmora::native::Function::fromBody(
        0, [&log, name](std::span<const velmora::native::Value> args) {
            std::string entry = name;
            for (const auto& a : args)
                entry += " " + a.toString();
            log.push_back(entry);
            return velmora::native::Value();
        });
}

class Probe : public velmora::native::Object {
public:
    double x = 0;
    double y = 0;
    double rotation = 0;
    double color = 0;
    double tintColor = 0;
    // Written as a number, but read back as no number.
    double label = 0;
    std::vector<std::pair<std::string, double>> writes;

    // The registry is reset before every test: call this first.
    static void registerProperties() {
        using velmora::animation::PropertyRegistry;
        add("x", &Probe::x);
        add("y", &Probe::y);
        add("rotation", &Probe::rotation);
        add("color", &Probe::color);
        add("tintColor", &Probe::tintColor);
        PropertyRegistry::registerProperty<Probe>(
            "label", [](Probe&) { return std::optional<double>(); },
            [](Probe& p, double v) { p.write("label", p.label, v); });
    }

private:
    void write(const char* name, double& field, double value) {
        field = value;
        writes.emplace_back(name, value);
    }
    static void add(const char* name, double Probe::*field) {
        velmora::animation::PropertyRegistry::registerProperty<Probe>(
            name, [field](Probe& p) { return p.*field; },
            [name, field](Probe& p, double v) { p.write(name, p.*field, v); });
    }
};

}  // namespace animationtest
