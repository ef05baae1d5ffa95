#pragma once
// CQdExpressionSolver: turns one condition into SQL text ("field operator
// value") for the WHERE builder. It expands macros in the field, operator and
// value positions, converts choice texts into choice IDs, rewrites the special
// operators Contains and Update, and formats columns and values for the
// provider. Results go into the condition's Modified texts; a part already
// filled is not solved again.
//
// Text from the saved condition never changes the statement's structure: a
// constant becomes one SQL literal (numeric, or an escaped text), an IN list
// must be a list of literals, an operator must be one of the comparison
// operators the product uses, and an unknown field name is written as a
// bracketed identifier. A condition that cannot be made safe is written
// "-1 = 0" in its place (no row meets it) with a logged error. What macros return is the project's
// own code and is used as it comes.

#include <cstdint>
#include <map>
#include <string>

#include "host/data_store.h"
#include "platform/automation/object.h"
#include "qdsql10/conditions/expression.h"
#include "qdsql10/macros/macro_collection.h"
#include "qdsql10/sql/sql_field.h"

namespace qd {

// The choice-ID text of a choice text that names no choice.
inline constexpr std::string_view kNoChoiceIDText = "-5555";

class CQdExpressionSolver : public Object {
 public:
  CQdExpressionSolver();
  ~CQdExpressionSolver() override;

  // Keeps the working set, the provider type, the data stores and the macros
  // (a new empty collection when macros is null). Failures are logged and raised.
  void Initialize(Ref<CQdSQLFieldCol> fields, int32_t providerType, Ref<CQdDataStoreCollection> allDataStores,
                  Ref<CQdMacroCollection> macros);

  // The condition's SQL text, "-1 = 0" when it cannot be written safely or a
  // choice text names no choice, or "" when it is to be left out of the WHERE
  // clause (an empty choice text without choice, or a failure). dictMacroArguments (may be Nothing) gets key 3 = the
  // condition.
  std::string Solve(CQdExpression& oExpression, bool fChoiceFieldsByValue, const Variant& dictMacroArguments,
                    const Variant& dictParameters = Variant::Nothing());

 private:
  void SolveField(CQdExpression& e, bool byValue, const Variant& arguments);
  void SolveOperator(CQdExpression& e, bool byValue, const Variant& arguments);
  void SolveValue(CQdExpression& e, bool byValue, const Variant& arguments);
  bool IsFieldUpdated(int32_t fieldID, const std::string& fieldName, const Variant& arguments);
  void SolveContains(CQdExpression& e, CQdField* field, bool byValue, const Variant& arguments);
  bool OnConvertToChoiceField(CQdExpression& e, CQdField& field);
  std::string ConvertSingleChoiceFieldValue(CQdField& field, const std::string& text);
  std::string GetLikeChoiceValIDs(CQdField& field, const std::string& text);
  // The constant's SQL text once formatted: kept when it is one literal (a
  // list of literals for In and Not In), else written as an escaped text.
  // Empty with rejected_ set when the condition must be left out.
  std::string SafeConstant(const CQdExpression& e, const CQdField* field, const std::string& raw,
                           const std::string& formatted);
  std::string FormatConstant(const CQdExpression& e, CQdField* field, const std::string& text, bool byValue);

  bool IsMacro(const std::string& name) const;
  std::string ExpandMacro(const std::string& name, const Variant& arguments);
  CQdField* FieldOf(int32_t fieldID) const;
  CQdDataStore* ValuesStore(const CQdField& field) const;
  void Reject(const CQdExpression& e, const std::string& why);
  // Compared by value, a choice text that names no choice matches no row
  // (or every row, with <>): warns, looking each text up once.
  void CheckChoiceText(const CQdExpression& e, CQdField& field, const std::string& text);
  // Writes the condition as "-1 = 0", which no row meets, and returns that text.
  static std::string NeverTrue(CQdExpression& e);

  Ref<CQdSQLFieldCol> fields_;
  int32_t providerType_ = 0;
  std::string PostgresOperator(const std::string& op) const;
  Ref<CQdDataStoreCollection> dataStores_;
  Ref<CQdMacroCollection> macros_;
  bool rejected_ = false;
  // Values table and choice text -> whether the table has the choice.
  std::map<std::pair<std::string, std::string>, bool> knownChoices_;
  int32_t instance_;
};

}  // namespace qd
