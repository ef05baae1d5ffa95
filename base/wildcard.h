#pragma once
// The wildcard of Windows file names, as the file dialogs, the shell's file operations and
// the FileSystemObject match them.
//
//   *   any run of characters, also none
//   ?   exactly one character (a code point, not a byte)
//   a trailing ".*" also matches a name that ends before it ("*.*" matches every name and
//   "report.*" matches "report")
//
// Every other character, "[" and "]" included, stands for itself. Characters are compared
// without case by the rule of text_compare.h.

#include <string_view>

namespace qd {

bool MatchesWildcard(std::string_view name, std::string_view pattern) noexcept;

// Whether a name holds a wildcard character ("*" or "?").
bool HasWildcard(std::string_view name) noexcept;

}  // namespace qd
