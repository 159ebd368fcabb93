# Writes the language reference (docs/language.md) into a C++ source as an
# array of bytes, so that the language server carries the text its hover
# lines come from. Usage: cmake -DINPUT=... -DOUTPUT=... -P embed_reference.cmake
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE "${OUTPUT}.tmp" "// Made from docs/language.md by embed_reference.cmake.\n"
  "extern const char language_reference_text[];\n"
  "const char language_reference_text[] = {${bytes} '\\0'};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
