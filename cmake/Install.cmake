# cmake --install puts Velmora's libraries, their headers (below include/,
# keeping their paths below src/: "native/...", "velmora/...") and the package
# configuration for find_package(Velmora CONFIG) (below lib/cmake/Velmora/)
# in the prefix.
install(TARGETS velmora_native velmora velmora_window EXPORT VelmoraTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/native ${PROJECT_SOURCE_DIR}/src/velmora
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
set(VELMORA_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velmora)
install(EXPORT VelmoraTargets NAMESPACE Velmora:: DESTINATION ${VELMORA_PACKAGE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/VelmoraConfig.cmake
              ${PROJECT_SOURCE_DIR}/cmake/VelmoraDependencies.cmake
        DESTINATION ${VELMORA_PACKAGE_DIR})
