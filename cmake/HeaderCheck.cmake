# Every header compiles on its own: one generated translation unit per header,
# which includes it twice (the second time checks its include guard). The
# object libraries are left out of the default build; scripts/test.sh builds
# the target `header_check`.
add_custom_target(header_check)

# velmora_header_check(<name> <folder> <prefix> <link libraries...>): checks
# the headers below <folder>, included as <prefix>/ and their path relative to
# it, through the include folders that the libraries carry; with the prefix
# ".", as their path relative to <folder>, which is then an include folder.
function(velmora_header_check name folder prefix)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
  set(units)
  foreach(header ${headers})
    string(MAKE_C_IDENTIFIER ${header} id)
    set(unit ${CMAKE_BINARY_DIR}/header_check/${name}/${id}.cpp)
    # Written only when its text changes, so a rebuild recompiles nothing new.
    if(NOT prefix STREQUAL ".")
      set(header ${prefix}/${header})
    endif()
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND units ${unit})
  endforeach()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${units})
  if(prefix STREQUAL ".")
    target_include_directories(${name} PRIVATE ${folder})
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN})
  add_dependencies(header_check ${name})
endfunction()
