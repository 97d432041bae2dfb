// Stack segments in a program compiled with AddressSanitizer, whatever
// Velmora was compiled with: in the plain build this file alone is
// sanitized, as a program's sanitized build that links a release Velmora.
//
//   segment_sanitizer_runtime throw    throws and catches an exception on a
//                                      segment
//   segment_sanitizer_runtime fork     forks there (the child ends at once)
//       and writes "margin N" (the nesting guard's, in bytes) and "done";
//       status 0 when all of it ran. What the runtime has to say goes to
//       standard error.
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <string>

#include "velmora/native/system/NestingGuard.h"
#include "velmora/native/system/StackSegment.h"

int main(int argc, char** argv) {
    const std::string what = argc == 2 ? argv[1] : "";
    if (what != "throw" && what != "fork") {
        std::cerr << "usage: segment_sanitizer_runtime throw|fork\n";
        return 2;
    }
    std::cout << "margin " << velmora::native::system::NestingGuard::margin() << std::endl;
    bool done = false;
    const bool ran = velmora::native::system::StackSegment::run([&] {
        if (what == "throw") {
            try {
                throw std::runtime_error("on a segment");
            } catch (const std::runtime_error&) {
                done = true;
            }
        } else {
            const pid_t child = fork();
            if (child == 0) _exit(0);
            int status = -1;
            done = child > 0 && waitpid(child, &status, 0) == child && status == 0;
        }
    });
    if (!ran || !done) return 1;
    std::cout << "done" << std::endl;
    return 0;
}
