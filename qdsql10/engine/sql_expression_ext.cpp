/*
 * Renders the held condition collection as trace text, two lines per condition, in the
 * collection's Ordered sequence.
 */
#include "qdsql10/engine/sql_expression_ext.h"

namespace qd {

std::string CQdSQLExpressionExt::PrintRows() const {
  std::string text;
  if (!expressions_) return text;
  for (const Ref<CQdExpression>& e : expressions_->Ordered()) {
    // Null entries are skipped, so they leave no line.
    if (!e) continue;
    text += std::to_string(e->Row) + ": " + e->PreAndOr + e->FieldName + e->Operator + e->Value + " " + e->AndOr +
            "\r\n\tField ID:" + std::to_string(e->FieldID) + ", Level:" + std::to_string(e->Level) +
            ", Parent:" + std::to_string(e->Parent) + "\r\n";
  }
  return text;
}

}  // namespace qd
