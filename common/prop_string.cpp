/*
 * Encode and Decode both run Convert. Inside a GuardOr frame named after the direction, Convert
 * replaces every occurrence of each separator by its escape, or each escape by its separator, one
 * character after another.
 */
#include "common/prop_string.h"

#include "base/text_edit.h"
#include "common/array_manager.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "platform/automation/safe_array.h"

namespace qd {
namespace {}  // namespace

std::string CQdPropString::Convert(const std::string& text, const Variant& extra, bool encode) {
  Report report("CQdPropString", encode ? "Encode" : "Decode");
  return GuardOr(report, std::string(), [&] {
    Variant characters = Variant::MakeArray({Variant("&"), Variant(";"), Variant("=")});
    if (extra.IsArray()) characters = QdArrMgr_Concatenate(characters, extra, true);
    std::string result = text;
    if (!characters.IsArray()) return result;
    for (const Variant& c : characters.AsArray()->Elements()) {
      std::string plain = QdStrMan_NullToEmpty(c);
      std::string escaped = QdStrMan_EncodeURIComponent(plain);
      // Escapes come from QdStrMan_EncodeURIComponent, so "=" becomes "%3D" and decoding turns
      // "a%3Db" back into "a=b".
      result = encode ? ReplaceAll(result, plain, escaped) : ReplaceAll(result, escaped, plain);
    }
    return result;
  });
}

std::string CQdPropString::Encode(const std::string& strText, const Variant& extra) {
  return Convert(strText, extra, true);
}

std::string CQdPropString::Decode(const std::string& strText, const Variant& extra) {
  return Convert(strText, extra, false);
}

}  // namespace qd
