# <ybasic/interpreter.h> stands alone: a translation unit that includes it reads
# no other file of ybasic and no <iostream>, and it defines no macro that the
# standard headers it includes do not define themselves.
# cmake -DSOURCE_DIR=... -DCXX=... -DWORK_DIR=... -P check_interpreter_header.cmake
set(header ${SOURCE_DIR}/include/ybasic/interpreter.h)
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/with_header.cpp "#include <ybasic/interpreter.h>\n")

# The standard headers the header includes, alone.
file(STRINGS ${header} includes REGEX "^#include <")
string(REPLACE ";" "\n" includes "${includes}")
file(WRITE ${WORK_DIR}/standard_only.cpp "${includes}\n")

execute_process(COMMAND ${CXX} -std=c++17 -I${SOURCE_DIR}/include -M ${WORK_DIR}/with_header.cpp
  OUTPUT_VARIABLE dependencies RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the header does not preprocess")
endif()
string(REPLACE "\\\n" " " dependencies "${dependencies}")
string(REGEX REPLACE "[ \t\n]+" ";" dependencies "${dependencies}")
foreach(file IN LISTS dependencies)
  if(file MATCHES "^${SOURCE_DIR}/.*\\.h$" AND NOT file STREQUAL header)
    message(FATAL_ERROR "the header reads ${file}")
  endif()
  if(file MATCHES "/iostream$")
    message(FATAL_ERROR "the header reads <iostream>: ${file}")
  endif()
endforeach()

foreach(unit with_header standard_only)
  execute_process(COMMAND ${CXX} -std=c++17 -I${SOURCE_DIR}/include -dM -E ${WORK_DIR}/${unit}.cpp
    OUTPUT_VARIABLE macros_${unit} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${unit}.cpp does not preprocess")
  endif()
  string(REGEX MATCHALL "#define [A-Za-z_0-9]+" macros_${unit} "${macros_${unit}}")
endforeach()
list(REMOVE_ITEM macros_with_header ${macros_standard_only})
if(macros_with_header)
  message(FATAL_ERROR "the header leaves macros defined: ${macros_with_header}")
endif()
message(STATUS "the header reads no other file of ybasic and leaves no macro defined")
