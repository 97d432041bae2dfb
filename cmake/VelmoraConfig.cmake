# Velmora's package configuration, installed with its libraries and headers:
#
#   find_package(Velmora CONFIG REQUIRED)
#   target_link_libraries(my_program PRIVATE Velmora::velmora Velmora::velmora_window)
#
# Velmora::velmora is the framework (with the host layer), Velmora::velmora_window
# the runner's window on SDL2, Velmora::velmora_native the host layer alone.
# Each target carries its include folder and the system libraries it links,
# found here as Velmora's own build found them.
include(CMakeFindDependencyMacro)
find_dependency(PkgConfig)
find_dependency(ZLIB)

include(${CMAKE_CURRENT_LIST_DIR}/VelmoraDependencies.cmake)
if(Velmora_FIND_QUIETLY)
  velmora_find_modules(_velmora_missing QUIET)
else()
  velmora_find_modules(_velmora_missing)
endif()
if(_velmora_missing)
  set(Velmora_FOUND FALSE)
  set(Velmora_NOT_FOUND_MESSAGE
      "Velmora's libraries link these pkg-config modules, not found: ${_velmora_missing}; "
      "install their development packages (Velmora's scripts/setup.sh names them for Debian)")
  unset(_velmora_missing)
  return()
endif()
unset(_velmora_missing)

include(${CMAKE_CURRENT_LIST_DIR}/VelmoraTargets.cmake)
