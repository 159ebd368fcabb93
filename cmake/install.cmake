# Installation: the library, the public headers under include/ybasic/, the
# console and a CMake package for find_package(ybasic).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ybasic EXPORT ybasicTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ybasic_console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/ybasic/ybasic.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ybasic)
foreach(header IN LISTS YBASIC_HEADERS)
  file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${header})
  get_filename_component(rel_dir ${rel} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ybasic/${rel_dir})
endforeach()
install(EXPORT ybasicTargets NAMESPACE ybasic:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ybasic)
configure_package_config_file(cmake/ybasicConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ybasicConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ybasic)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ybasicConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ybasicConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/ybasicConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ybasic)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/docs/ybasic.1)
  install(FILES docs/ybasic.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
