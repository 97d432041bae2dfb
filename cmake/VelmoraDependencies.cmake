# The pkg-config modules that Velmora's libraries link, each made the imported
# target PkgConfig::<prefix>. Velmora's build includes this file, and so does
# its installed package configuration (for a program that links the installed
# libraries), so that both look for the same; pkg_check_modules must be
# defined (find_package(PkgConfig)) first.
#
#   velmora_find_modules(<variable> [QUIET])
#     sets <variable> to the modules that were not found (empty when all were)
function(velmora_find_modules missing)
  set(absent)
  foreach(dependency EGL:egl GLESV2:glesv2 TURBOJPEG:libturbojpeg PNG:libpng CAIRO:cairo
                     PANGO:pangocairo,pangofc FONTCONFIG:fontconfig PUGIXML:pugixml SDL2:sdl2)
    string(REPLACE ":" ";" parts ${dependency})
    list(GET parts 0 prefix)
    list(GET parts 1 modules)
    string(REPLACE "," ";" modules ${modules})
    pkg_check_modules(${prefix} ${ARGN} IMPORTED_TARGET ${modules})
    if(NOT ${prefix}_FOUND)
      list(APPEND absent ${modules})
    endif()
  endforeach()
  set(${missing} ${absent} PARENT_SCOPE)
endfunction()
