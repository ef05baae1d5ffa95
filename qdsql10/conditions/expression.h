#pragma once
// CQdExpression: one condition of a query definition (field, operator, value,
// connector to the next condition, place in the tree of groups), with the
// three Modified texts the expression solver writes.

#include <cstdint>
#include <string>

#include "common/serializable.h"
#include "platform/ado/recordset.h"
#include "platform/automation/object.h"
#include "qdsql10/conditions/cond_interfaces.h"

namespace qd {

// Value types the library interprets.
inline constexpr int32_t kValueTypeParameters = 1;   // Value holds field-value parameter tags
inline constexpr int32_t kValueTypeSecondField = 3;  // Value is the ID of a second field
inline constexpr int32_t kValueTypeChoiceID = 5;     // Value is already a choice ID

class CQdExpression : public Object, public IQdCondExpression, public IQdSerializable {
 public:
  CQdExpression();
  ~CQdExpression() override;
  const ClassInfo* Class() const override;

  // Default interface: plain stored values.
  std::string FieldName, TableName, ModifiedFieldName, Operator, ModifiedOperator, Value, ModifiedValue, AndOr;
  int32_t FieldID = 0, Level = 0, Parent = 0, Child = 0, Brother = 0, Row = 0;
  std::string PreAndOr, ValuesSource;

  // Copy of every property except the value type and the serialization
  // settings; null on failure (logged ".Clone").
  Ref<CQdExpression> Clone();
  int32_t ValueType() const noexcept { return valueType_; }
  void ValueType(int32_t value) noexcept { valueType_ = value; }

  // Recordset exchange (current row): false for a missing recordset or one at
  // its end; failures are logged and give false.
  bool LoadFromRecordset(ado::Recordset* rs);
  bool FillRecordset(ado::Recordset* rs);

  // IQdCondExpression
  std::string get_Field() override { return FieldName; }
  void put_Field(const std::string& v) override { FieldName = v; }
  std::string get_Operator() override { return Operator; }
  void put_Operator(const std::string& v) override { Operator = v; }
  std::string get_Value() override { return Value; }
  void put_Value(const std::string& v) override { Value = v; }
  std::string get_AndOr() override { return AndOr; }
  void put_AndOr(const std::string& v) override { AndOr = v; }
  std::string get_PreAndOr() override { return PreAndOr; }
  void put_PreAndOr(const std::string& v) override { PreAndOr = v; }
  int32_t get_FieldType() override { return 0; }
  void put_FieldType(int32_t) override {}
  int32_t get_ValueType() override { return valueType_; }
  void put_ValueType(int32_t v) override { valueType_ = v; }
  int32_t get_OperatorType() override { return 0; }
  void put_OperatorType(int32_t) override {}
  int32_t get_Level() override { return Level; }
  void put_Level(int32_t v) override { Level = v; }
  int32_t get_Parent() override { return Parent; }
  void put_Parent(int32_t v) override { Parent = v; }
  int32_t get_Child() override { return Child; }
  void put_Child(int32_t v) override { Child = v; }
  int32_t get_Brother() override { return Brother; }
  void put_Brother(int32_t v) override { Brother = v; }
  int32_t get_Row() override { return Row; }
  void put_Row(int32_t v) override { Row = v; }
  int32_t get_FieldID() override { return FieldID; }
  void put_FieldID(int32_t v) override { FieldID = v; }
  // Copy of the interface's properties and the value type; not TableName,
  // the Modified texts nor ValuesSource. Null on failure (".Clone_CondExpr").
  Ref<Object> IQdCondExpression_Clone() override;
  bool Copy(const Variant&) override { return false; }
  bool Fill(const Variant& objExprDefinition) override;
  bool Load(const Variant& objExprDefinition) override;

  // IQdSerializable
  std::string get_FieldDelimiter() override { return fieldDelimiter_; }
  void put_FieldDelimiter(const std::string& v) override { fieldDelimiter_ = v; }
  Variant get_SerialPersistentFields() override { return serialPersistentFields_; }
  void put_SerialPersistentFields(const Variant& v) override { serialPersistentFields_ = v; }
  bool get_EncodeFields() override { return encodeFields_; }
  void put_EncodeFields(bool v) override { encodeFields_ = v; }
  // Row, FieldID, Value and value type joined by FieldDelimiter ("3;12;Open;0").
  std::string ToString() override;
  std::string get_ChildrenFieldDelimiter() override { return ""; }
  void put_ChildrenFieldDelimiter(const std::string&) override {}
  std::string get_FormatMask() override { return formatMask_; }
  void put_FormatMask(const std::string& v) override { formatMask_ = v; }
  Variant get_Replace() override { return replace_; }
  void put_Replace(const Variant& v) override { replace_ = v; }

 private:
  int32_t valueType_ = 0;
  std::string fieldDelimiter_ = ";";
  bool encodeFields_ = false;
  std::string formatMask_;
  Variant replace_, serialPersistentFields_;
  int32_t instance_;
};

// The recordset an object variant holds, or null.
ado::Recordset* RecordsetOf(const Variant& value);

// Field encoding of the serialized form: every byte outside letters, digits
// and "-_.~" written as %XX, so a delimiter never appears inside a part.
std::string EncodeSerialField(const std::string& text);

}  // namespace qd
