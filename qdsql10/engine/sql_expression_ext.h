#pragma once
// CQdSQLExpressionExt: prints a condition collection for the trace log.

#include <string>

#include "platform/automation/object.h"
#include "qdsql10/conditions/expression_col.h"

namespace qd {

class CQdSQLExpressionExt : public Object {
 public:
  void Init(Ref<CQdExpressionCol> oExpressionCol) { expressions_ = std::move(oExpressionCol); }
  // One entry per condition in key order:
  //   Row: PreAndOr FieldName Operator Value AndOr CRLF TAB Field ID:.., Level:.., Parent:.. CRLF
  // "" without a collection.
  std::string PrintRows() const;

 private:
  Ref<CQdExpressionCol> expressions_;
};

}  // namespace qd
