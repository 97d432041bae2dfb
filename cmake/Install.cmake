# cmake --install puts Velmora's libraries, their headers (below
# include/Velmora/, keeping their paths below src/: "native/...",
# "velmora/...") and the package configuration for find_package(Velmora
# CONFIG) (below lib/cmake/Velmora/) in the prefix. A Debug build and a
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
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/native ${PROJECT_SOURCE_DIR}/src/velmora
        DESTINATION ${VELMORA_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" ${VELMORA_HEADERS_LEFT_OUT})
install(FILES ${VELMORA_VERSION_HEADER} DESTINATION ${VELMORA_INSTALL_INCLUDEDIR}/velmora/core)
# A newer 1.x serves a project that asks for an older 1.x; another major
# version does not (its interface may have changed).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelmoraConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/VelmoraConfig.cmake
              ${PROJECT_SOURCE_DIR}/cmake/VelmoraDependencies.cmake
              ${PROJECT_BINARY_DIR}/VelmoraConfigVersion.cmake
        DESTINATION ${VELMORA_PACKAGE_DIR})
