# The pkg-config modules that Velmora's libraries link, each made the imported
# target PkgConfig::Velmora_<name>: names of Velmora's own, so that a project's
# own lookups (a PkgConfig::PNG of its own) are not taken. Velmora's build
# includes this file, and so does its installed package configuration (for a
# program that links the installed libraries), so that both look for the
# same. No function: one left defined would stay in the including project.
#
#   Reads  _velmora_lookup_window  true: SDL2 too (for the window library)
#          _velmora_lookup_quiet   QUIET, or empty
#   Sets   _velmora_missing        the modules not found (empty when all were)
# pkg_check_modules must be defined (find_package(PkgConfig)) first.
set(_velmora_missing)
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
  pkg_check_modules(Velmora_${_velmora_name} ${_velmora_lookup_quiet} IMPORTED_TARGET
                    ${_velmora_modules})
  if(NOT Velmora_${_velmora_name}_FOUND)
    list(APPEND _velmora_missing ${_velmora_modules})
  endif()
endforeach()
unset(_velmora_lookup)
unset(_velmora_lookups)
unset(_velmora_name)
unset(_velmora_modules)
