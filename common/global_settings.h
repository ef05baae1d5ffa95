#pragma once
// CQdGlobalSettings: the read-only settings file "pxglobal.ini" in the
// program's folder.

#include <string>

namespace qd {

class CQdGlobalSettings {
 public:
  // The value of the key in the section; empty when the file, section or key
  // is missing. A failure is logged ("CQdGlobalSettings.GetGlobalSetting",
  // through a logger made for it) and gives the empty text.
  std::string GetGlobalSetting(const std::string& strSection, const std::string& strItem);
};

}  // namespace qd
