# Puts the page, its scripts, worker, style and the grammar into OUTPUT_DIR, with every
# example program that runs alone (one file, no arguments but -x, since the
# page has the standard library on) under examples/ and their list in
# examples/index.json. An example's NAME.in, what its INPUT
# statements read, goes beside it and into the list as "input".
file(MAKE_DIRECTORY ${OUTPUT_DIR}/examples)
foreach(name index.html lesson.html playground.js colour.js help.js worker.js sw.js style.css)
  file(COPY_FILE ${SOURCE_DIR}/web/${name} ${OUTPUT_DIR}/${name} ONLY_IF_DIFFERENT)
endforeach()
# The editors' grammar colours the page's editor too.
file(COPY_FILE ${SOURCE_DIR}/editors/ybasic.tmLanguage.json ${OUTPUT_DIR}/ybasic.tmLanguage.json ONLY_IF_DIFFERENT)

file(GLOB programs RELATIVE ${SOURCE_DIR}/examples ${SOURCE_DIR}/examples/*.bas)
list(SORT programs)
set(body "")
foreach(program IN LISTS programs)
  get_filename_component(stem ${program} NAME_WE)
  if(NOT EXISTS ${SOURCE_DIR}/examples/${stem}.expected)
    continue()
  endif()
  if(EXISTS ${SOURCE_DIR}/examples/${stem}.args)
    file(READ ${SOURCE_DIR}/examples/${stem}.args arguments)
    string(STRIP "${arguments}" arguments)
    if(NOT arguments STREQUAL "-x $DIR/${program}")
      continue()
    endif()
  endif()
  file(COPY_FILE ${SOURCE_DIR}/examples/${program} ${OUTPUT_DIR}/examples/${program} ONLY_IF_DIFFERENT)
  # The title: the first line's remark, without its REM.
  file(STRINGS ${SOURCE_DIR}/examples/${program} first LIMIT_COUNT 1)
  string(REGEX REPLACE "^REM[ \t]*" "" title "${first}")
  # file(STRINGS) hands a semicolon over escaped; the text is kept as a plain string.
  string(REPLACE "\\;" ";" title "${title}")
  string(REPLACE "\\" "\\\\" title "${title}")
  string(REPLACE "\"" "\\\"" title "${title}")
  if(NOT body STREQUAL "")
    string(APPEND body ",\n")
  endif()
  set(input "")
  if(EXISTS ${SOURCE_DIR}/examples/${stem}.in)
    file(COPY_FILE ${SOURCE_DIR}/examples/${stem}.in ${OUTPUT_DIR}/examples/${stem}.in ONLY_IF_DIFFERENT)
    set(input ", \"input\": \"${stem}.in\"")
  endif()
  string(APPEND body "  {\"file\": \"${program}\", \"title\": \"${title}\"${input}}")
endforeach()
file(WRITE ${OUTPUT_DIR}/examples/index.json.new "[\n${body}\n]\n")
file(COPY_FILE ${OUTPUT_DIR}/examples/index.json.new ${OUTPUT_DIR}/examples/index.json ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT_DIR}/examples/index.json.new)
