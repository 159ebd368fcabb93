# The Debian package, made by `cpack -G DEB` (DEB is also the default generator) in a
# build folder: the console, the library, its headers, the CMake and pkg-config files,
# the man page and the guides, installed under /usr.
set(CPACK_PACKAGE_NAME ybasic)
set(CPACK_PACKAGE_VENDOR "ybasic")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "embeddable BASIC interpreter: console, C++ library and headers")
set(CPACK_PACKAGE_DESCRIPTION "ybasic runs programs of a small line-oriented BASIC from the command line
and embeds in C++ programs through <ybasic/interpreter.h>.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ybasic developers <ybasic@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
# The console's run-time libraries (libc, libstdc++) from dpkg-shlibdeps when it is there.
find_program(YBASIC_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(YBASIC_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
