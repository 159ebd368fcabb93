# Configures tests/host_project, which add_subdirectory's ybasic, once without a build type
# and once with one of the host's own; the host project checks that it keeps it and gets
# the library alone. A third host asks for the console too.
# Usage: cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -P check_host_project.cmake
foreach(build_type "" "MinSizeRel" "Console")
  set(console OFF)
  if(build_type STREQUAL "Console")
    set(console ON)
    set(build_type "")
  endif()
  set(dir "${WORK_DIR}/host_project_${build_type}${console}")
  file(REMOVE_RECURSE "${dir}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_BUILD_TYPE
            ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/host_project" -B "${dir}" -G "${GENERATOR}"
            "-DCMAKE_CXX_COMPILER=${CXX}" "-DYBASIC_SOURCE_DIR=${SOURCE_DIR}"
            "-DCMAKE_BUILD_TYPE=${build_type}" "-DEXPECTED_BUILD_TYPE=${build_type}"
            "-DYBASIC_BUILD_CONSOLE=${console}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "host project with build type '${build_type}':\n${output}")
  endif()
endforeach()
