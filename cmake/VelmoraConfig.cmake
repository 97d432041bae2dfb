# Velmora's package configuration, installed with its libraries and headers:
#
#   find_package(Velmora 3.0 CONFIG REQUIRED)
#   target_link_libraries(my_program PRIVATE Velmora::velmora Velmora::velmora_window)
#
#   find_package(Velmora 3.0 CONFIG REQUIRED COMPONENTS velmora)   # headless: no SDL2
#   find_package(Velmora 3.0 CONFIG REQUIRED COMPONENTS velmora
#                OPTIONAL_COMPONENTS velmora_window)   # the window where SDL2 is
#
# Velmora::velmora is the framework (with the host layer), Velmora::velmora_window
# the runner's window on SDL2, Velmora::velmora_native the host layer alone.
# The components are those three names; any other asked for is refused. velmora
# and velmora_native always come; velmora_window, and the lookup of SDL2 that it
# needs, only when asked for or when no COMPONENTS are given. An optional
# velmora_window whose SDL2 is missing is left out (Velmora_velmora_window_FOUND
# false) and the rest is found. Each target carries its include folder and the
# system libraries it links, found here as Velmora's own build found them,
# under names of Velmora's own.
# The version rule (VelmoraConfigVersion.cmake): a 1.x install serves a
# request for the same major version and an older or equal minor one.
include(CMakeFindDependencyMacro)
# Every library links zlib and finds the others through pkg-config.
find_dependency(PkgConfig)
find_dependency(ZLIB)

# The policies this file is written for, whatever the project's
# cmake_minimum_required says; put back before every return.
cmake_policy(PUSH)
cmake_policy(VERSION 3.12...3.25)

set(_velmora_components velmora_native velmora)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/VelmoraWindowTargets.cmake)
  list(APPEND _velmora_components velmora_window)
endif()
set(_velmora_unknown)
foreach(_velmora_component IN LISTS Velmora_FIND_COMPONENTS)
  if(_velmora_component IN_LIST _velmora_components)
    set(Velmora_${_velmora_component}_FOUND TRUE)
  else()
    set(Velmora_${_velmora_component}_FOUND FALSE)
    if(Velmora_FIND_REQUIRED_${_velmora_component})
      list(APPEND _velmora_unknown ${_velmora_component})
    endif()
  endif()
endforeach()
# The window library (and SDL2) only when asked for, or when no component is.
set(_velmora_lookup_window FALSE)
if("velmora_window" IN_LIST _velmora_components
   AND (NOT Velmora_FIND_COMPONENTS OR "velmora_window" IN_LIST Velmora_FIND_COMPONENTS))
  set(_velmora_lookup_window TRUE)
endif()
set(_velmora_missing)
set(_velmora_missing_window)
set(_velmora_refused FALSE)
if(_velmora_unknown)
  list(JOIN _velmora_unknown ", " _velmora_unknown)
  list(JOIN _velmora_components ", " _velmora_components)
  set(_velmora_refused TRUE)
  set(Velmora_NOT_FOUND_MESSAGE
      "Velmora has no component ${_velmora_unknown}; this install has ${_velmora_components} \
(velmora_window only when built with VELMORA_WINDOW on, as by default)")
else()
  set(_velmora_lookup_quiet)
  if(Velmora_FIND_QUIETLY)
    set(_velmora_lookup_quiet QUIET)
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/VelmoraDependencies.cmake)
endif()

if(_velmora_missing)
  list(JOIN _velmora_missing ", " _velmora_missing)
  set(_velmora_refused TRUE)
  set(Velmora_NOT_FOUND_MESSAGE
      "Velmora's libraries link these pkg-config modules, which pkg-config did not find: \
${_velmora_missing}; install their development packages, or add the folder of their .pc \
files to PKG_CONFIG_PATH")
elseif(_velmora_missing_window AND NOT Velmora_FIND_COMPONENTS)
  set(_velmora_refused TRUE)
  set(Velmora_NOT_FOUND_MESSAGE
      "Velmora's window library (velmora_window, imported when no COMPONENTS are given) \
links SDL2, whose pkg-config module sdl2 was not found: install SDL2's development package, \
or ask for COMPONENTS velmora, which needs no SDL2, for a program that runs headless only")
elseif(_velmora_missing_window AND Velmora_FIND_REQUIRED_velmora_window)
  set(Velmora_velmora_window_FOUND FALSE)
  set(_velmora_refused TRUE)
  set(Velmora_NOT_FOUND_MESSAGE
      "Velmora's component velmora_window links SDL2, whose pkg-config module sdl2 was not \
found: install SDL2's development package, or ask for velmora_window among the \
OPTIONAL_COMPONENTS; COMPONENTS velmora needs no SDL2")
elseif(NOT _velmora_unknown)
  include(${CMAKE_CURRENT_LIST_DIR}/VelmoraTargets.cmake)
  if(_velmora_missing_window)
    # An optional window library: left out, the rest is found.
    set(Velmora_velmora_window_FOUND FALSE)
    if(NOT Velmora_FIND_QUIETLY)
      message(STATUS "Velmora: the optional component velmora_window is left out, as SDL2's "
                     "pkg-config module sdl2 was not found")
    endif()
  elseif(_velmora_lookup_window)
    include(${CMAKE_CURRENT_LIST_DIR}/VelmoraWindowTargets.cmake)
    set(Velmora_velmora_window_FOUND TRUE)
  endif()
endif()
unset(_velmora_component)
unset(_velmora_components)
unset(_velmora_unknown)
unset(_velmora_lookup_quiet)
unset(_velmora_lookup_window)
unset(_velmora_missing)
unset(_velmora_missing_window)
if(_velmora_refused)
  unset(_velmora_refused)
  set(Velmora_FOUND FALSE)
  cmake_policy(POP)
  return()
endif()
unset(_velmora_refused)

# Debug and release configurations may share the prefix. Each configuration
# of the project links the nearest one installed, and a project without a
# build type an optimised one (the first of the imported configurations),
# unless the project maps them itself (CMAKE_MAP_IMPORTED_CONFIG_<CONFIG>).
foreach(_velmora_target velmora_native velmora velmora_window)
  if(NOT TARGET Velmora::${_velmora_target})
    continue()
  endif()
  get_target_property(_velmora_installed Velmora::${_velmora_target} IMPORTED_CONFIGURATIONS)
  set(_velmora_ordered)
  foreach(_velmora_config RELEASE RELWITHDEBINFO MINSIZEREL DEBUG)
    if(_velmora_config IN_LIST _velmora_installed)
      list(APPEND _velmora_ordered ${_velmora_config})
      list(REMOVE_ITEM _velmora_installed ${_velmora_config})
    endif()
  endforeach()
  set_property(TARGET Velmora::${_velmora_target}
               PROPERTY IMPORTED_CONFIGURATIONS ${_velmora_ordered} ${_velmora_installed})
  foreach(_velmora_map "RELEASE:Release,RelWithDebInfo,MinSizeRel"
                       "RELWITHDEBINFO:RelWithDebInfo,Release,MinSizeRel"
                       "MINSIZEREL:MinSizeRel,Release,RelWithDebInfo"
                       "DEBUG:Debug,RelWithDebInfo,Release,MinSizeRel")
    string(REPLACE ":" ";" _velmora_map ${_velmora_map})
    list(GET _velmora_map 0 _velmora_config)
    list(GET _velmora_map 1 _velmora_nearest)
    string(REPLACE "," ";" _velmora_nearest "${_velmora_nearest}")
    if(NOT DEFINED CMAKE_MAP_IMPORTED_CONFIG_${_velmora_config})
      # Then any installed configuration, the first of the list above.
      set_property(TARGET Velmora::${_velmora_target} PROPERTY
                   MAP_IMPORTED_CONFIG_${_velmora_config} ${_velmora_nearest} ${_velmora_ordered}
                                                          ${_velmora_installed} "")
    endif()
  endforeach()
endforeach()
unset(_velmora_target)
unset(_velmora_installed)
unset(_velmora_ordered)
unset(_velmora_config)
unset(_velmora_map)
unset(_velmora_nearest)
cmake_policy(POP)
