# Every header compiles on its own: one generated translation unit per header,
# which includes it twice (the second time checks its include guard). The
# object libraries are left out of the default build; scripts/test.sh builds
# the target `header_check`.
add_custom_target(header_check)

# velmora_header_check(<name> <root> <link libraries...>): checks the headers
# below <root>, included as their path relative to it.
function(velmora_header_check name root)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*.h)
  set(units)
  foreach(header ${headers})
    string(MAKE_C_IDENTIFIER ${header} id)
    set(unit ${CMAKE_BINARY_DIR}/header_check/${name}/${id}.cpp)
    # Written only when its text changes, so a rebuild recompiles nothing new.
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND units ${unit})
  endforeach()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${units})
  target_include_directories(${name} PRIVATE ${root})
  target_link_libraries(${name} PRIVATE ${ARGN})
  add_dependencies(header_check ${name})
endfunction()
