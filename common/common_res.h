#pragma once
// Localized resource strings of the common library.

#include <string>

namespace qd::basCommonRes {

// The localized text of an identifier; the identifier itself when the lookup fails.
std::string LoadCommonResString(const std::string& strIdentifier);

}  // namespace qd::basCommonRes
