// Compiles only when the framework's Velmora::VERSION is the version of the
// package that find_package found (PACKAGE_VERSION, from the project).
#include <string_view>

#include "velmora/core/Velmora.h"

static_assert(std::string_view(velmora::core::Velmora::VERSION) == PACKAGE_VERSION,
              "Velmora::VERSION differs from the installed package's version");
