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

# pkg-config: the prefix is found from the .pc file's own place (${pcfiledir}), so the
# file is right wherever `cmake --install --prefix` puts it or the tree is moved.  Paths
# given as absolute directories stay absolute.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(EXPD_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(EXPD_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(EXPD_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(EXPD_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# The kernel calls libm (scalb, fma).  A static libexpd.a cannot record that, so -lm goes
# into Libs; a shared library records it itself (Libs.private, for --static links).
get_target_property(expd_kind expd TYPE)
set(EXPD_PC_LIBS "")
set(EXPD_PC_LIBS_PRIVATE "")
if(EXPD_LIBM)
  if(expd_kind STREQUAL "STATIC_LIBRARY")
    set(EXPD_PC_LIBS " -lm")
  else()
    set(EXPD_PC_LIBS_PRIVATE "-lm")
  endif()
endif()
configure_file(cmake/expd.pc.in "${PROJECT_BINARY_DIR}/expd.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/expd.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
