# Installs the headers a host of the full interface may include: those
# include/ybasic/ybasic.h reaches through its includes, each under its folder.
# Runs when the install runs (YBASIC_SOURCE_DIR and YBASIC_HEADER_DESTINATION
# set by the caller), so the set follows the headers as they are then and a
# header's edit needs no new configuration. The umbrella itself is installed
# apart, its paths rewritten for the installed tree.
set(reached "")
set(pending "${YBASIC_SOURCE_DIR}/include/ybasic/ybasic.h")
while(pending)
  list(POP_FRONT pending header)
  get_filename_component(header_dir "${header}" DIRECTORY)
  file(STRINGS "${header}" include_lines REGEX "^#include \"[^\"]+\"")
  foreach(line IN LISTS include_lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    get_filename_component(included "${header_dir}/${included}" ABSOLUTE)
    # list(FIND), not IN_LIST: an install script runs without the project's policies.
    list(FIND reached "${included}" at)
    if(at EQUAL -1)
      list(APPEND reached "${included}")
      list(APPEND pending "${included}")
    endif()
  endforeach()
endwhile()
foreach(header IN LISTS reached)
  file(RELATIVE_PATH rel "${YBASIC_SOURCE_DIR}" "${header}")
  get_filename_component(rel_dir "${rel}" DIRECTORY)
  file(INSTALL "${header}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${YBASIC_HEADER_DESTINATION}/${rel_dir}")
endforeach()
