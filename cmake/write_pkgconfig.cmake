# Runs at install time (from install.cmake): writes ybasic.pc for the prefix of this
# install. Folders given relative to the prefix are written as ${prefix}/..., so the
# file stays right when a packager rewrites the prefix line.
set(YBASIC_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR)
  if(NOT IS_ABSOLUTE "${YBASIC_PC_${dir}}")
    set(YBASIC_PC_${dir} "\${prefix}/${YBASIC_PC_${dir}}")
  endif()
endforeach()
configure_file("${YBASIC_PC_TEMPLATE}" "${YBASIC_PC_OUTPUT}" @ONLY)
