# cmake --install puts Velmora's libraries, their headers (below
# include/Velmora/, below Velmora's own include root: "velmora/native/...",
# "velmora/<package>/..."), the package configuration for find_package(Velmora
# CONFIG) (below lib/cmake/Velmora/) and pkg-config modules (below
# lib/pkgconfig/) in the prefix. A Debug build and a
# release one may install into the same prefix: the Debug archives end in
# "d", and each configuration adds its own file of imported locations.
include(CMakePackageConfigHelpers)
set(VELMORA_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velmora)
install(TARGETS velmora_native velmora EXPORT VelmoraTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT VelmoraTargets NAMESPACE Velmora:: DESTINATION ${VELMORA_PACKAGE_DIR})
set(VELMORA_HEADERS_LEFT_OUT)
if(VELMORA_WINDOW)
  # The window library apart, so that a project that asks for the other
  # components needs no SDL2.
  install(TARGETS velmora_window EXPORT VelmoraWindowTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT VelmoraWindowTargets NAMESPACE Velmora:: DESTINATION ${VELMORA_PACKAGE_DIR})
else()
  set(VELMORA_HEADERS_LEFT_OUT PATTERN sdl EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/velmora DESTINATION ${VELMORA_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" ${VELMORA_HEADERS_LEFT_OUT})
install(FILES ${VELMORA_VERSION_HEADER} DESTINATION ${VELMORA_INSTALL_INCLUDEDIR}/velmora/core)
# A newer 3.x serves a project that asks for an older 3.x; another major
# version does not (its interface may have changed).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelmoraConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/VelmoraConfig.cmake
              ${PROJECT_SOURCE_DIR}/cmake/VelmoraDependencies.cmake
              ${PROJECT_BINARY_DIR}/VelmoraConfigVersion.cmake
        DESTINATION ${VELMORA_PACKAGE_DIR})

# pkg-config modules for builds without CMake: velmora (the framework and the
# host layer) and velmora-window (the runner's window, with velmora and SDL2),
# below lib/pkgconfig. The libraries are static, so the system modules they
# link are in Requires (not Requires.private): `pkg-config --libs` alone
# links a program. The paths are relative to the .pc file, so the prefix may
# move; the library names carry the installed configuration's postfix (a
# Debug and a release install in one prefix: the last one's modules stand).
set(VELMORA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_velmora_pc_prefix ${CMAKE_INSTALL_PREFIX})
else()
  string(REGEX REPLACE "[^/]+" ".." _velmora_pc_prefix ${VELMORA_PKGCONFIG_DIR})
  set(_velmora_pc_prefix "\${pcfiledir}/${_velmora_pc_prefix}")
endif()
set(_velmora_pc_head "prefix=${_velmora_pc_prefix}
includedir=\${prefix}/${VELMORA_INSTALL_INCLUDEDIR}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
")
# A shared library that links the archives keeps their symbols to itself,
# as the CMake targets have it (-Wl,--exclude-libs, see CMakeLists.txt).
set(_velmora_pc_link
    " -Wl,--exclude-libs,$<TARGET_FILE_NAME:velmora>:$<TARGET_FILE_NAME:velmora_native>")
# The sanitized libraries need the sanitizers' runtime in the program's link.
if(VELMORA_SANITIZE)
  string(APPEND _velmora_pc_link " -fsanitize=address,undefined")
endif()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/velmora.pc CONTENT
"${_velmora_pc_head}
Name: Velmora
Description: Velmora, a framework that draws a 2D display tree through the GPU, with its host layer
Version: ${PROJECT_VERSION}
Requires: egl glesv2 libturbojpeg libpng zlib cairo pangocairo pangofc fontconfig pugixml
Cflags: -std=c++20 -I\${includedir}
Libs: -L\${libdir} -l$<TARGET_FILE_BASE_NAME:velmora> -l$<TARGET_FILE_BASE_NAME:velmora_native>${_velmora_pc_link}
")
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/velmora.pc
        DESTINATION ${VELMORA_PKGCONFIG_DIR})
if(VELMORA_WINDOW)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/velmora-window.pc CONTENT
"${_velmora_pc_head}
Name: Velmora window
Description: The runner's window of Velmora, on SDL2
Version: ${PROJECT_VERSION}
Requires: velmora = ${PROJECT_VERSION} sdl2
Libs: -L\${libdir} -l$<TARGET_FILE_BASE_NAME:velmora_window> -Wl,--exclude-libs,$<TARGET_FILE_NAME:velmora_window>
")
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/velmora-window.pc
          DESTINATION ${VELMORA_PKGCONFIG_DIR})
endif()
unset(_velmora_pc_prefix)
unset(_velmora_pc_head)
unset(_velmora_pc_link)
