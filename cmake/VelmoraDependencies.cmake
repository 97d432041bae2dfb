# The pkg-config modules that Velmora's libraries link, each made the imported
# target PkgConfig::Velmora_<name>: names of Velmora's own, so that a project's
# own lookups (a PkgConfig::PNG of its own) are not taken. Velmora's build
# includes this file, and so does its installed package configuration (for a
# program that links the installed libraries), so that both look for the
# same. No function: one left defined would stay in the including project.
# The lookups leave no cache entries behind (the targets hold what they
# found), so that a project's cache holds its own settings, and a module
# installed later is found by the next configure.
#
#   Reads  _velmora_lookup_window  true: SDL2 too (for the window library)
#          _velmora_lookup_quiet   QUIET, or empty
#   Sets   _velmora_missing        the modules of every library, not found
#                                  (empty when all were)
#          _velmora_missing_window the window library's module (sdl2) when
#                                  it was looked for and not found, or empty
# pkg_check_modules must be defined (find_package(PkgConfig)) first.
set(_velmora_missing)
set(_velmora_missing_window)
set(_velmora_names)
set(_velmora_lookups EGL:egl GLESV2:glesv2 TURBOJPEG:libturbojpeg PNG:libpng CAIRO:cairo
                     PANGO:pangocairo,pangofc FONTCONFIG:fontconfig PUGIXML:pugixml)
if(_velmora_lookup_window)
  list(APPEND _velmora_lookups SDL2:sdl2)
endif()
foreach(_velmora_lookup IN LISTS _velmora_lookups)
  string(REPLACE ":" ";" _velmora_lookup ${_velmora_lookup})
  list(GET _velmora_lookup 0 _velmora_name)
  list(GET _velmora_lookup 1 _velmora_modules)
  string(REPLACE "," ";" _velmora_modules ${_velmora_modules})
  list(APPEND _velmora_names ${_velmora_name})
  pkg_check_modules(Velmora_${_velmora_name} ${_velmora_lookup_quiet} IMPORTED_TARGET
                    ${_velmora_modules})
  if(NOT Velmora_${_velmora_name}_FOUND AND _velmora_name STREQUAL "SDL2")
    list(APPEND _velmora_missing_window ${_velmora_modules})
  elseif(NOT Velmora_${_velmora_name}_FOUND)
    list(APPEND _velmora_missing ${_velmora_modules})
  endif()
endforeach()
# What the lookups cached (their results, the libraries' paths, whether they
# ran) goes; the imported targets keep what they found.
list(JOIN _velmora_names "|" _velmora_names)
get_property(_velmora_lookup GLOBAL PROPERTY CACHE_VARIABLES)
foreach(_velmora_name IN LISTS _velmora_lookup)
  if(_velmora_name MATCHES "^(__pkg_config_[a-z]+_|pkgcfg_lib_)?Velmora_(${_velmora_names})(_|$)")
    unset(${_velmora_name} CACHE)
  endif()
endforeach()
unset(_velmora_names)
unset(_velmora_lookup)
unset(_velmora_lookups)
unset(_velmora_name)
unset(_velmora_modules)
