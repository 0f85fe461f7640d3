# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the bytes of a file as a C++ array, for the font the program's own
# alerts draw with when no data folder can be read.
#   cmake -DINPUT=file -DOUTPUT=file.cpp -P EmbedAlertFont.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new "// Made by the build from SYSTEM.FON; not edited by hand.\n#include \"WIN/AlertFont.h\"\n\nconst uint8_t kAlertFontData[] = {\n${bytes}};\nconst size_t kAlertFontSize = ${size};\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
