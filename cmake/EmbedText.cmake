# Writes a C++ source holding a text file as one character array: cmake -DINPUT=... -DOUTPUT=... -DNAME=...
# -P EmbedText.cmake. The text goes in as hexadecimal bytes, so no character of it needs escaping.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR bytes "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
string(REGEX REPLACE "(('[^']*',){32})" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${NAME}'s text file; do not edit.\n#include <cstddef>\nextern const char ${NAME}[] = {\n${body}'\\0'};\nextern const size_t ${NAME}Size = ${bytes};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
