// What the layers above the host find wrong in a run once it has ended. The
// host layer includes none of the framework's headers, so the framework
// registers a check here (an instance that was made and never started), and
// Runner::run asks every check after a run that drove to its end, in either
// mode. A check answers a line for standard error, or nothing; a line makes
// the run end with status 1, as an uncaught error does, since the picture
// does not show the scene. Checks are code, added once per process; a
// class-state reset keeps them.
//
//   static const bool registered = native::runner::RunEndChecks::add(
//       [](std::string_view picture) -> std::string { return ""; });   // nothing wrong
//   for (const std::string& line : native::runner::RunEndChecks::findings("the window")) ...
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::native::runner {

class RunEndChecks {
public:
    // `picture` names what the run showed: "the frame in out.png", "the window".
    using Check = std::function<std::string(std::string_view picture)>;

    RunEndChecks() = delete;

    // Keeps the check for every later run; answers true, for a static's
    // initialiser. A null check is refused (the null-reference error).
    static bool add(Check check);
    // The lines of the checks that found something, in the order the checks
    // were added. An error of a check passes out.
    static std::vector<std::string> findings(std::string_view picture);
};

}  // namespace velmora::native::runner
