#pragma once
// Reads a recordset persisted in the data-access library's XML format.

#include <string>

#include "platform/ado/recordset.h"

namespace qd {

class CQdXMLManipSimple {
 public:
  static constexpr const char* kClassName = "CQdXMLManipSimple";

  // An open client-side recordset read from the file, or null after the error box.
  Ref<ado::Recordset> OpenXMLToRS(const std::string& strPath);
};

}  // namespace qd
