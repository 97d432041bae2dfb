/*
 * Runs the registered checks over a snapshot of their list and gathers the non-empty answers, so
 * an empty result means that none found anything.
 */
#include "velmora/native/runner/RunEndChecks.h"

#include "velmora/native/runner/HookList.h"

namespace velmora::native::runner {

bool RunEndChecks::add(Check check) {
    return HookList<Check>::add(std::move(check));
}

std::vector<std::string> RunEndChecks::findings(std::string_view picture) {
    std::vector<std::string> lines;
    for (const Check& check : HookList<Check>::now()) {
        std::string line = check(picture);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace velmora::native::runner
