/*
 * Implements one query condition, CQdExpression, and its exchange with a recordset row whose
 * columns are named tName, tTest, tValue, tAndOr and the n-prefixed numbers. LoadFromRecordset
 * reads the current row into the fields, and FillRecordset writes them to the row for Row,
 * appending one first when the current row is not that row. Every operation runs inside a Report
 * and GuardOr, so a failure is logged under the operation's name and yields false, null or empty
 * text. ToString gives the serialized form, optionally percent-encoding its parts with
 * EncodeSerialField.
 */
#include "qdsql10/conditions/expression.h"

#include <cstdio>

#include "common/class_id_generator.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "host/utilities.h"

namespace qd {

namespace {

// Class name used in every log entry of this file.
constexpr std::string_view kClass = "CQdExpression";

// Column readers convert whatever the recordset holds into text or a 32-bit number.
std::string TextColumn(ado::Recordset& rs, std::string_view name) { return ToText(rs.Value(name)); }
int32_t NumberColumn(ado::Recordset& rs, std::string_view name) { return ToLong(rs.Value(name)); }

}  // namespace

// Used by Load and Fill to accept only a recordset object. Anything else, including a non-object
// variant, yields null.
ado::Recordset* RecordsetOf(const Variant& value) {
  return value.IsObject() ? dynamic_cast<ado::Recordset*>(value.AsObject()) : nullptr;
}

std::string EncodeSerialField(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Keeps only ASCII letters, digits and "-_.~", so for example "a;b" becomes "a%3Bb" and a
    // delimiter never survives inside a part.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buffer[4];
      // Four bytes hold "%", two uppercase hex digits and the terminating NUL.
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

// Each instance takes a number from the shared generator, which the destructor reports when the
// object goes away.
CQdExpression::CQdExpression() : instance_(basClassIDGenerator::NextInstanceID()) {
  Trace("Starting cqdexpression", QdLogLifecycle);
}

CQdExpression::~CQdExpression() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

Ref<CQdExpression> CQdExpression::Clone() {
  Report report(kClass, "Clone", &SharedApplicationLogger());
  // On failure the caller gets a null reference instead of a partial copy.
  return GuardOr(report, Ref<CQdExpression>(), [&] {
    auto copy = MakeRef<CQdExpression>();
    copy->AndOr = AndOr;
    copy->Brother = Brother;
    copy->Child = Child;
    copy->FieldID = FieldID;
    copy->FieldName = FieldName;
    copy->Level = Level;
    copy->ModifiedFieldName = ModifiedFieldName;
    copy->ModifiedOperator = ModifiedOperator;
    copy->ModifiedValue = ModifiedValue;
    copy->Operator = Operator;
    copy->Parent = Parent;
    copy->PreAndOr = PreAndOr;
    copy->Row = Row;
    copy->TableName = TableName;
    copy->Value = Value;
    copy->ValuesSource = ValuesSource;
    return copy;
  });
}

// The interface clone copies the value type but not TableName, the Modified texts or ValuesSource,
// so it differs from Clone.
Ref<Object> CQdExpression::IQdCondExpression_Clone() {
  Report report(kClass, "Clone_CondExpr", &SharedApplicationLogger());
  return GuardOr(report, Ref<Object>(), [&] {
    auto copy = MakeRef<CQdExpression>();
    copy->AndOr = AndOr;
    copy->Brother = Brother;
    copy->Child = Child;
    copy->FieldName = FieldName;
    copy->FieldID = FieldID;
    copy->Level = Level;
    copy->Operator = Operator;
    copy->Parent = Parent;
    copy->PreAndOr = PreAndOr;
    copy->Row = Row;
    copy->Value = Value;
    copy->valueType_ = valueType_;
    return Ref<Object>(copy);
  });
}

// Reads only the current row and never moves the cursor.
bool CQdExpression::LoadFromRecordset(ado::Recordset* rs) {
  Report report(kClass, "LoadFromRecordset", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    // A missing recordset or one at its end leaves every field untouched.
    if (!rs || rs->Eof()) return false;
    report.At(20);
    FieldName = TextColumn(*rs, "tName");
    Operator = TextColumn(*rs, "tTest");
    Value = TextColumn(*rs, "tValue");
    AndOr = TextColumn(*rs, "tAndOr");
    report.At(30);
    Level = NumberColumn(*rs, "nLevel");
    Child = NumberColumn(*rs, "nChild");
    Parent = NumberColumn(*rs, "nParent");
    Brother = NumberColumn(*rs, "nBrother");
    Row = NumberColumn(*rs, "nRow");
    FieldID = NumberColumn(*rs, "nDtsFieldID");
    report.At(40);
    // nValueType is optional, so a recordset without that column keeps the previous value type.
    if (rs->FindField("nValueType") >= 0) valueType_ = NumberColumn(*rs, "nValueType");
    // These texts have no column, so a loaded condition starts without them instead of keeping
    // stale values.
    ModifiedFieldName.clear();
    ModifiedOperator.clear();
    ModifiedValue.clear();
    TableName.clear();
    ValuesSource.clear();
    return true;
  });
}

// Only the current row is compared with Row; the recordset is never searched for a matching row
// elsewhere.
bool CQdExpression::FillRecordset(ado::Recordset* rs) {
  Report report(kClass, "FillRecordset", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    if (!rs) return false;
    report.At(20);
    // For example, with Row 4 and the cursor on a row whose nRow is 3, a new row is appended and
    // its nRow set to 4.
    if (rs->Eof() || ToLong(rs->Value("nRow")) != Row) {
      rs->AddNew();
      rs->SetValue(rs->FieldIndex(Variant("nRow")), Variant(Row));
    }
    report.At(30);
    // Checks again after AddNew and gives up if the cursor still is not on the row for Row.
    if (rs->Eof() || ToLong(rs->Value("nRow")) != Row) return false;
    // Each write looks up the column index by name, so the column order of the recordset does not
    // matter.
    auto set = [&](const char* column, const Variant& value) { rs->SetValue(rs->FieldIndex(Variant(column)), value); };
    set("tAndOr", Variant(AndOr));
    set("nBrother", Variant(Brother));
    set("nChild", Variant(Child));
    set("tName", Variant(FieldName));
    set("nLevel", Variant(Level));
    set("tTest", Variant(Operator));
    set("nParent", Variant(Parent));
    set("tValue", Variant(Value));
    set("nDtsFieldID", Variant(FieldID));
    // The value type is written only where the column exists, matching the optional read in
    // LoadFromRecordset.
    if (rs->FindField("nValueType") >= 0) set("nValueType", Variant(valueType_));
    report.At(40);
    // Update commits the row after all columns are set.
    rs->Update();
    return true;
  });
}

bool CQdExpression::Load(const Variant& objExprDefinition) {
  ado::Recordset* rs = RecordsetOf(objExprDefinition);
  return rs ? LoadFromRecordset(rs) : false;
}

bool CQdExpression::Fill(const Variant& objExprDefinition) {
  ado::Recordset* rs = RecordsetOf(objExprDefinition);
  return rs ? FillRecordset(rs) : false;
}

// For example, Row 2, FieldID 7, Value "x;y" with encoding on and delimiter ";" gives
// "2;7;x%3By;0".
std::string CQdExpression::ToString() {
  Report report(kClass, "IQdSerializable_ToString", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    // Only these three parts are encoded; the value type is appended as a plain number.
    std::string parts[3] = {std::to_string(Row), std::to_string(FieldID), Value};
    if (encodeFields_)
      for (std::string& part : parts) part = EncodeSerialField(part);
    return parts[0] + fieldDelimiter_ + parts[1] + fieldDelimiter_ + parts[2] + fieldDelimiter_ +
           std::to_string(valueType_);
  });
}

const ClassInfo* CQdExpression::Class() const {
  using E = CQdExpression;
  // The default interface, exposing fields directly as properties; the value type and the
  // serialization settings are reachable only through the interfaces.
  static const ClassInfo info = ClassBuilder<E, HostConversions>("CQdExpression")
                                    .Property("FieldName", &E::FieldName)
                                    .Property("TableName", &E::TableName)
                                    .Property("ModifiedFieldName", &E::ModifiedFieldName)
                                    .Property("Operator", &E::Operator)
                                    .Property("ModifiedOperator", &E::ModifiedOperator)
                                    .Property("Value", &E::Value)
                                    .Property("ModifiedValue", &E::ModifiedValue)
                                    .Property("AndOr", &E::AndOr)
                                    .Property("FieldID", &E::FieldID)
                                    .Property("Level", &E::Level)
                                    .Property("Parent", &E::Parent)
                                    .Property("Child", &E::Child)
                                    .Property("Brother", &E::Brother)
                                    .Property("Row", &E::Row)
                                    .Property("PreAndOr", &E::PreAndOr)
                                    .Method("Clone", &E::Clone)
                                    .Property("ValuesSource", &E::ValuesSource)
                                    .Build();
  // Built once on first use, so every instance shares the same table.
  return &info;
}

}  // namespace qd
