# cmake -DINPUT=FILE -DOUTPUT=HEADER -DNAME=IDENTIFIER -P embed_file.cmake
# Writes HEADER with the bytes of FILE as `inline constexpr unsigned char NAME[]`, so that a
# program carries a small file of the build (a picture) inside itself.
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# Lines of 16 bytes, for a reader's diff.
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
get_filename_component(source ${INPUT} NAME)
file(WRITE ${OUTPUT}.new "// Made by the build from ${source}.\n#pragma once\n"
     "inline constexpr unsigned char ${NAME}[] = {\n${bytes}\n};\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
