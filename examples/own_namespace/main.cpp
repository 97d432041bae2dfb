// A program whose platform code lives in a namespace `native` of its own,
// with a log class and a number formatter of the same names and signatures as
// Velmora's host layer. Velmora's names lie below `velmora`, so both link
// and each side calls its own. Exits 0 when they stay apart, else 1 and says
// which call went astray.
#include <iostream>
#include <string>
#include <vector>

#include "velmora/native/Log.h"
#include "velmora/native/Number.h"

namespace native {

// The program's own log, as Velmora's host layer has one: same class, same
// member, same signature.
class Log {
public:
    static void write(const std::string& entry);
    static std::vector<std::string> entries;
};

std::vector<std::string> Log::entries;

void Log::write(const std::string& entry) {
    entries.push_back("consumer's own log: " + entry);
}

std::string numberToString(double) {
    return "the program's own formatter";
}

}  // namespace native

int main() {
    int failures = 0;
    const auto expect = [&failures](bool holds, const std::string& what) {
        if (!holds) {
            std::cerr << "own_namespace: " << what << '\n';
            ++failures;
        }
    };

    {
        velmora::native::LogCapture velmorasLog;
        velmora::native::trace("[Velmora] an entry of Velmora's");
        native::Log::write("an entry of the program's");
        expect(velmorasLog.entries() == std::vector<std::string>{"[Velmora] an entry of Velmora's"},
               "Velmora's trace did not reach Velmora's log");
    }
    expect(native::Log::entries ==
               std::vector<std::string>{"consumer's own log: an entry of the program's"},
           "the program's log heard other entries than its own");
    expect(velmora::native::numberToString(1.5) == "1.5",
           "velmora::native::numberToString called the program's formatter");
    expect(native::numberToString(1.5) == "the program's own formatter",
           "native::numberToString called Velmora's formatter");
    return failures == 0 ? 0 : 1;
}
