// The conditions of a query-definition recordset read from any persisted recordset, and
// their text form: no crash, and with encoded fields every condition is one piece of four
// fields whose value decodes back to the condition's value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/ado/recordset.h"
#include "platform/automation/error.h"
#include "qdsql10/conditions/expression_col.h"

namespace {

std::vector<std::string> Split(const std::string& text, char delimiter) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == delimiter) parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd;
  fuzz::WriteInput("unused", "");  // the folder and prefix, and an empty log
  auto rs = MakeRef<ado::Recordset>();
  try {
    rs->OpenXml(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const AutomationError&) {
    return 0;
  }
  CQdExpressionCol conditions;
  if (!conditions.Load(rs.get())) return 0;
  conditions.put_EncodeFields(true);
  conditions.put_FieldDelimiter("&");
  conditions.put_ChildrenFieldDelimiter(";");
  std::string text = conditions.ToString();
  if (conditions.Count() == 0) return 0;
  std::vector<std::string> pieces = Split(text, '&');
  fuzz::Check(pieces.size() == static_cast<size_t>(conditions.Count()), "one piece per condition");
  for (const std::string& piece : pieces) {
    std::vector<std::string> fields = Split(piece, ';');
    fuzz::Check(fields.size() == 4, "four fields per condition");
    Ref<CQdExpression> condition = conditions.Item(std::stoi(Decode(fields[0])));
    fuzz::Check(condition && Decode(fields[2]) == condition->Value, "the value decodes back");
  }
  conditions.put_EncodeFields(false);
  conditions.ToString();
  return 0;
}
