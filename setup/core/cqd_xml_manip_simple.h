#pragma once
// Reads a recordset persisted in the data-access library's XML format.

#include <cstdint>
#include <string>

#include "platform/ado/recordset.h"

namespace qd {

class CQdXMLManipSimple {
 public:
  static constexpr const char* kClassName = "CQdXMLManipSimple";

  // An open client-side recordset read from the file, or null after the error box; a file
  // that is not a regular file or is larger than `maxBytes` is refused.
  Ref<ado::Recordset> OpenXMLToRS(const std::string& strPath, std::uintmax_t maxBytes = ado::Recordset::kMaxFileBytes);
};

}  // namespace qd
