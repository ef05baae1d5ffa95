#pragma once
// CQdPropString: escapes the separators of property strings (name=value pairs
// joined by ";" and "&") with their URI escapes, and back. Matching is exact
// (case-sensitive: "%3b" is not decoded); "%" itself is not escaped.

#include <string>

#include "platform/automation/variant.h"

namespace qd {

class CQdPropString {
 public:
  // "&", ";", "=" and the elements of `extra` (when it is an array) replaced by
  // their QdStrMan_EncodeURIComponent forms. A failure is logged
  // ("CQdPropString.Encode") and gives the empty text.
  std::string Encode(const std::string& strText, const Variant& extra = Variant::Missing());
  std::string Decode(const std::string& strText, const Variant& extra = Variant::Missing());

 private:
  std::string Convert(const std::string& text, const Variant& extra, bool encode);
};

}  // namespace qd
