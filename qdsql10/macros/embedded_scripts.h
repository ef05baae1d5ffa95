#pragma once
// The script texts the library carries: the built-in macro library and the
// template of the customer's macro file, written to the macro folder when missing.

#include <cstdint>
#include <string_view>

namespace qd {

inline constexpr int32_t kMacroLibraryResource = 101;  // "Macro76.bas"
inline constexpr int32_t kCustomMacroResource = 102;   // "CustomMacro.bas"

// The embedded text of a resource identifier; empty for an unknown identifier.
std::string_view EmbeddedMacroText(int32_t resourceId) noexcept;

}  // namespace qd
