# cmake -DOUTPUT=<cpp> -DMACRO76=<bas> -DCUSTOM=<bas> -P embed_scripts.cmake
# Writes the two script files as byte arrays of a C++ source (embedded_scripts.h).
function(as_array file out)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()
as_array(${MACRO76} macro76)
as_array(${CUSTOM} custom)
file(WRITE ${OUTPUT}.tmp
"// Generated from Macro76.bas and CustomMacro.bas; edit those files instead.
#include \"qdsql10/macros/embedded_scripts.h\"

namespace qd {
namespace {
const unsigned char kMacro76[] = {
  ${macro76}0x00};
const unsigned char kCustomMacro[] = {
  ${custom}0x00};
}  // namespace

std::string_view EmbeddedMacroText(int32_t resourceId) noexcept {
  switch (resourceId) {
    case kMacroLibraryResource:
      return {reinterpret_cast<const char*>(kMacro76), sizeof kMacro76 - 1};
    case kCustomMacroResource:
      return {reinterpret_cast<const char*>(kCustomMacro), sizeof kCustomMacro - 1};
    default:
      return {};
  }
}

}  // namespace qd
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
