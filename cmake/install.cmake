# Installation: the library, the public headers under include/ybasic/, the
# console, a CMake package for find_package(ybasic) and a pkg-config file.
# The headers include one another by relative paths, so -I PREFIX/include is
# the only include folder a host needs, as in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ybasic_library ybasic_full EXPORT ybasicTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET ybasic_console)
  install(TARGETS ybasic_console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES include/ybasic/interpreter.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ybasic)
# The full interface's umbrella reaches the engine's folders from the source
# tree's include/ybasic/; installed, they lie beside it.
file(READ include/ybasic/ybasic.h umbrella)
string(REPLACE "#include \"../../" "#include \"" umbrella "${umbrella}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/installed/ybasic.h "${umbrella}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS include/ybasic/ybasic.h)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/installed/ybasic.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ybasic)
# Beside it, the headers it reaches through its includes and no others: the
# engine's internal headers (the statements' helpers, the checker's scanner,
# the evaluator's operand, the value allocator) stay in the source tree.
install(CODE "
  set(YBASIC_SOURCE_DIR \"${CMAKE_CURRENT_SOURCE_DIR}\")
  set(YBASIC_HEADER_DESTINATION \"${CMAKE_INSTALL_INCLUDEDIR}/ybasic\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/install_host_headers.cmake\")
")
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
# The guides the man page names, with their example programs, and the README.
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ybasic)
file(GLOB YBASIC_GUIDES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md)
install(FILES ${YBASIC_GUIDES} README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# ybasic.pc names the prefix given at install time (cmake --install --prefix), so it is
# written when the install runs rather than when the build is configured. The library
# needs nothing beyond the C++ standard library, so there is no Libs.private.
install(CODE "
  set(YBASIC_PC_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/ybasic.pc.in\")
  set(YBASIC_PC_OUTPUT \"${CMAKE_CURRENT_BINARY_DIR}/ybasic.pc\")
  set(YBASIC_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(YBASIC_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(YBASIC_PC_VERSION \"${PROJECT_VERSION}\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/write_pkgconfig.cmake\")
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ybasic.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
