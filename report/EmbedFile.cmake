# cmake -DINPUT=FILE -DOUTPUT=SOURCE -DFUNCTION=NAME -P EmbedFile.cmake
# Writes a C++ source whose function pembrask::report::NAME() returns the bytes of FILE.
# A byte array rather than a string literal: the file may hold any character sequence.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# Lines of 32 bytes keep the generated file readable in an editor.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.part"
"// Generated at build time from ${name} by report/EmbedFile.cmake: do not edit.
#include <string_view>

namespace pembrask::report {
namespace {
const unsigned char kBytes[${size} + 1] = {
${bytes}0};
}  // namespace
std::string_view ${FUNCTION}() {
    return std::string_view(reinterpret_cast<const char*>(kBytes), ${size});
}
}  // namespace pembrask::report
")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
