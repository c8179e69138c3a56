# Install rules: header, library, CMake package (expd::expd) and pkg-config file.
include_guard(GLOBAL)
include(CMakePackageConfigHelpers)

set(EXPD_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/expd" CACHE STRING "Install directory of the CMake package")

install(TARGETS expd EXPORT expdTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT expdTargets NAMESPACE expd:: DESTINATION ${EXPD_CMAKE_DIR})

configure_package_config_file(cmake/expdConfig.cmake.in
  "${PROJECT_BINARY_DIR}/expdConfig.cmake"
  INSTALL_DESTINATION ${EXPD_CMAKE_DIR})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/expdConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/expdConfig.cmake" "${PROJECT_BINARY_DIR}/expdConfigVersion.cmake"
  DESTINATION ${EXPD_CMAKE_DIR})

# pkg-config paths relative to ${prefix} when they are, so a moved prefix still works.
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(EXPD_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(EXPD_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/expd.pc.in "${PROJECT_BINARY_DIR}/expd.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/expd.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
