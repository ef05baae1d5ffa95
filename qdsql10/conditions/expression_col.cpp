/*
 * Keeps the conditions of one query definition in a scripting dictionary keyed by row number and
 * offers ways to build, merge, query and persist them. Conditions come in through Add (which
 * numbers the row itself), AddExternal, Load from a recordset, or the two Append entry points,
 * which clone another collection's conditions and shift their rows past this one's. Read-side
 * helpers walk the dictionary's Items or Keys arrays: GetMatchID finds an equal condition,
 * GetFieldIDs and GetParameterValues collect referenced fields, and FillRecordset and ToString
 * write the conditions out. Class() publishes a subset of these methods to the scripting host.
 */
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/sql/sql_literals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/text_compare.h"
#include "common/class_id_generator.h"
#include "common/dictionary_helpers.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "host/utilities.h"
#include "platform/automation/safe_array.h"
#include "qdsql10/conditions/parameter_solver.h"

namespace qd {

namespace {

// Class name passed to every Report and to the created/terminating log lines of this file.
constexpr std::string_view kClass = "CQdExpressionCol";

// Tree links, field ID and level must match exactly, while names, operator and value compare
// without case; Row and the And/Or fields are not compared, so conditions at different rows can be
// equal.
bool SameCondition(const CQdExpression& a, const CQdExpression& b) {
  return a.Brother == b.Brother && a.Child == b.Child && a.FieldID == b.FieldID && a.Level == b.Level &&
         a.Parent == b.Parent && EqualsNoCase(a.FieldName, b.FieldName) && EqualsNoCase(a.Operator, b.Operator) &&
         EqualsNoCase(a.TableName, b.TableName) && EqualsNoCase(a.Value, b.Value);
}

}  // namespace

// Null both for a non-object variant and for an object of another class, because of the
// dynamic_cast.
CQdExpression* ExpressionOf(const Variant& value) {
  return value.IsObject() ? dynamic_cast<CQdExpression*>(value.AsObject()) : nullptr;
}

// Each collection gets its own dictionary and a fresh instance ID, which is used in the created
// and terminating reports.
CQdExpressionCol::CQdExpressionCol()
    : items_(MakeRef<scripting::Dictionary>()), instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdExpressionCol::~CQdExpressionCol() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

// Returns the conditions in the dictionary's Items order; an item that is not a condition becomes
// a null entry, so callers check each entry before use.
std::vector<Ref<CQdExpression>> CQdExpressionCol::Ordered() const {
  std::vector<Ref<CQdExpression>> out;
  Variant items = items_->Items();
  if (items.IsArray())
    for (const Variant& item : items.AsArray()->Elements()) out.emplace_back(ExpressionOf(item));
  return out;
}

// Null both for a missing key and for a key whose value is not a condition.
Ref<CQdExpression> CQdExpressionCol::Item(int32_t lngKey) const {
  const Variant* found = items_->Find(Variant(lngKey));
  return found ? Ref<CQdExpression>(ExpressionOf(*found)) : nullptr;
}

// The key is the condition's Row at the time of adding; the object itself is stored, so a later
// change to its Row does not re-key it.
bool CQdExpressionCol::AddExternal(const Ref<CQdExpression>& oExpression) {
  Report report(kClass, "AddExternal", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    // A null condition or a Row that is already a key leaves the collection unchanged and returns
    // false.
    if (!oExpression) return false;
    Variant key(oExpression->Row);
    if (items_->Exists(key)) return false;
    report.At(20);
    items_->Add(key, Variant(oExpression));
    return true;
  });
}

// Row is one past the largest key: an empty collection gives row 0, and keys 0, 5, 2 give row 6.
// The value is stored as text. Table and field name are left unset, and the result is that of
// AddExternal.
bool CQdExpressionCol::Add(int32_t lngFieldID, const std::string& strOperator, const Variant& varFieldValue,
                           const std::string& strAndOr) {
  Report report(kClass, "Add", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return Guard(report, [&] {
    Trace(std::string(kClass) + ".Add, Start", QdLogDetail);
    report.At(10);
    auto expression = MakeRef<CQdExpression>();
    expression->FieldID = lngFieldID;
    expression->Operator = strOperator;
    expression->Row = GetMaxRow() + 1;
    expression->Value = ToText(varFieldValue);
    expression->AndOr = strAndOr;
    report.At(20);
    return AddExternal(expression);
  });
}

// The `any` flag makes the first key the starting maximum instead of comparing it with -1, so
// all-negative keys such as -5 and -3 give -3, not -1; an empty collection keeps -1.
int32_t CQdExpressionCol::GetMaxRow() {
  Report report(kClass, "GetMaxRow", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, 0, [&] {
    int32_t maxRow = -1;
    bool any = false;
    Variant keys = items_->Keys();
    if (keys.IsArray())
      for (const Variant& key : keys.AsArray()->Elements()) {
        int32_t row = key.ToLong();
        maxRow = any ? std::max(maxRow, row) : row;
        any = true;
      }
    return maxRow;
  });
}

// Walks from the back so the last equal condition wins: if rows 1 and 4 both match, 4 is returned.
// A null argument gives -1.
int32_t CQdExpressionCol::GetMatchID(const Ref<CQdExpression>& oExpressionToMatch) {
  Report report(kClass, "GetMatchID", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, -1, [&] {
    if (!oExpressionToMatch) return -1;
    std::vector<Ref<CQdExpression>> ordered = Ordered();
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
      if (*it && SameCondition(**it, *oExpressionToMatch)) return (*it)->Row;
    return -1;
  });
}

// Each condition adds its FieldID, then the leading number of a second-field value, then the keys
// of the parameter map the solver extracts from a parameter value; addId keeps only first
// appearances, in that order.
Variant CQdExpressionCol::GetFieldIDs() {
  Report report(kClass, "GetFieldIDs", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    // Count is above zero past this point, which is why Keys is used below as an array without a
    // check.
    if (Count() == 0) return Variant();
    std::vector<int32_t> ids;
    // Linear search, so a duplicate ID is rejected without changing the order of the earlier ones.
    auto addId = [&](int32_t id) {
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) return false;
      ids.push_back(id);
      return true;
    };
    CQdParameterSolver solver;
    report.At(20);
    Variant keys = items_->Keys();
    // Counts every key, including keys whose value is not a condition, so the traced item number
    // is the key's position.
    int32_t i = 0;
    for (const Variant& key : keys.AsArray()->Elements()) {
      Ref<CQdExpression> e = Item(key.ToLong());
      if (e) {
        std::string tail = std::to_string(e->FieldID) + " for item:" + std::to_string(i);
        Trace("GetFieldIDs, FieldID in expressions:" + tail, QdLogTrace);
        if (addId(e->FieldID)) Trace("GetFieldIDs, Added FieldID in expressions:" + tail, QdLogTrace);
        report.At(30);
        if (e->ValueType() == kValueTypeSecondField) addId(basSqlLiterals::LeadingNumber(e->Value));
        if (e->ValueType() == kValueTypeParameters) {
          report.At(40);
          Variant found = solver.Extract(Variant(e->Value), kParameterTypeFieldValue);
          // Keys of the extracted object are read as field IDs; a non-object or Nothing result
          // adds nothing.
          if (found.IsObject() && !found.IsNothing()) {
            Variant fieldKeys = found.AsObject()->Call("Keys");
            if (fieldKeys.IsArray())
              for (const Variant& fieldKey : fieldKeys.AsArray()->Elements()) addId(fieldKey.ToLong());
          }
        }
      }
      ++i;
    }
    // The IDs are returned as a Variant safe array in first-appearance order.
    std::vector<Variant> out(ids.begin(), ids.end());
    return Variant(SafeArray::FromVector(std::move(out)));
  });
}

// Only the second-field value type is answered, and with all field IDs; any other type gives
// Empty.
Variant CQdExpressionCol::GetFieldsOfType(int32_t lngFieldType) {
  return lngFieldType == kValueTypeSecondField ? GetFieldIDs() : Variant();
}

// The search pattern is ignored. One entry per condition keeps the array aligned with key order
// (Empty where the value is not of parameter type), and one Extract call runs over the whole
// array.
Variant CQdExpressionCol::GetParameterValues(const std::string&) {
  Report report(kClass, "IQdCondExpressionCol_GetParameterValues", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    if (Count() == 0) return Variant();
    std::vector<Variant> values;
    for (const Ref<CQdExpression>& e : Ordered())
      values.push_back(e && e->ValueType() == kValueTypeParameters ? Variant(e->Value) : Variant());
    report.At(20);
    CQdParameterSolver solver;
    return solver.Extract(Variant(SafeArray::FromVector(std::move(values))), kParameterTypeFieldValue);
  });
}

// offset is one past the current largest row, so copies keep their relative order: with rows 0–2
// here and source rows 0 and 1, the copies become rows 3 and 4. A Parent of 0 stays 0; other
// parents shift with their rows. count is taken before adding, so the linking text is only chosen
// and applied when this collection already had conditions.
template <class CloneFn>
void CQdExpressionCol::Append(const CQdExpressionCol& source, std::string& strLinkingAndOr, CloneFn clone) {
  if (source.Count() == 0) return;
  int32_t count = Count();
  int32_t offset = GetMaxRow() + 1;
  for (const Ref<CQdExpression>& e : source.Ordered()) {
    if (!e) continue;
    Ref<CQdExpression> copy = clone(*e);
    // A clone that yields no condition raises ObjectRequired.
    if (!copy) RaiseError(err::ObjectRequired);
    copy->Row += offset;
    if (copy->Parent != 0) copy->Parent += offset;
    AddExternal(copy);
    // Takes the first non-empty PreAndOr among the copies when the caller gave no linking text; a
    // text the caller gave is kept.
    if (strLinkingAndOr.empty() && count != 0) strLinkingAndOr = copy->PreAndOr;
  }
  // Sets the linking text as the AndOr of the condition at the old largest row, joining the
  // existing conditions to the appended ones.
  if (!strLinkingAndOr.empty() && count != 0)
    if (Ref<CQdExpression> last = Item(offset - 1)) last->AndOr = strLinkingAndOr;
}

// A null source appends nothing; otherwise each condition is copied through its own Clone.
void CQdExpressionCol::AppendExpressionCol(const Ref<CQdExpressionCol>& objExpressionCol,
                                           std::string& strLinkingAndOr) {
  Report report(kClass, "AppendExpressionCol", &SharedApplicationLogger());
  Guard(report, [&] {
    if (!objExpressionCol) return;
    Append(*objExpressionCol, strLinkingAndOr, [](CQdExpression& e) { return e.Clone(); });
  });
}

// Only a variant holding a CQdExpressionCol is appended; anything else is ignored. The interface
// clone is cast back, so a clone of another class raises ObjectRequired in Append.
void CQdExpressionCol::AppendExternalCol(const Variant& objCondExpressionCol, std::string& strLinkingAndOr) {
  Report report(kClass, "IQdCondExpressionCol_AppendExternalCol", &SharedApplicationLogger());
  Guard(report, [&] {
    auto* source =
        objCondExpressionCol.IsObject() ? dynamic_cast<CQdExpressionCol*>(objCondExpressionCol.AsObject()) : nullptr;
    if (!source) return;
    Append(*source, strLinkingAndOr, [](CQdExpression& e) {
      Ref<Object> copy = e.IQdCondExpression_Clone();
      return Ref<CQdExpression>(dynamic_cast<CQdExpression*>(copy.get()));
    });
  });
}

// --- recordset exchange -------------------------------------------------------

bool CQdExpressionCol::Load(ado::Recordset* rs) {
  Report report(kClass, "Load", &SharedApplicationLogger());
  return GuardOr(report, false, [&] {
    // A missing recordset gives false before any row is read.
    if (!rs) return false;
    // Preparing step: read from the first row whatever the caller's position.
    if (!(rs->Bof() && rs->Eof())) rs->MoveFirst();
    while (!rs->Eof()) {
      auto expression = MakeRef<CQdExpression>();
      // Rows that fail to load, and rows whose Row is already a key, are skipped without error.
      if (expression->LoadFromRecordset(rs)) AddExternal(expression);
      rs->MoveNext();
    }
    return true;
  });
}

// The cursor moves only while not at Eof, so once the recordset runs out, each remaining condition
// is written at the same Eof position.
bool CQdExpressionCol::FillRecordset(ado::Recordset* rs) {
  Report report(kClass, "FillRecordset", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    if (!rs) return false;
    for (const Ref<CQdExpression>& e : Ordered()) {
      report.At(20);
      if (!e) continue;
      e->FillRecordset(rs);
      if (!rs->Eof()) rs->MoveNext();
    }
    return true;
  });
}

bool CQdExpressionCol::IQdCondExpressionCol_Load(const Variant& objQueryDefinition) {
  ado::Recordset* rs = RecordsetOf(objQueryDefinition);
  // Nothing reaches Load as a null recordset and returns false; any other non-recordset raises
  // TypeMismatch.
  if (!rs && !objQueryDefinition.IsNothing()) RaiseError(err::TypeMismatch);
  return Load(rs);
}

bool CQdExpressionCol::IQdCondExpressionCol_Fill(const Variant& objExprDefinition) {
  ado::Recordset* rs = RecordsetOf(objExprDefinition);
  // Same rule as IQdCondExpressionCol_Load: Nothing gives false from FillRecordset, any other
  // non-recordset raises TypeMismatch.
  if (!rs && !objExprDefinition.IsNothing()) RaiseError(err::TypeMismatch);
  return FillRecordset(rs);
}

bool CQdExpressionCol::IQdCondExpressionCol_AddExternal(const Variant& objCondExpression) {
  return AddExternal(Ref<CQdExpression>(ExpressionOf(objCondExpression)));
}

int32_t CQdExpressionCol::IQdCondExpressionCol_GetMatchID(const Variant& objCondExpressionToMatch) {
  return GetMatchID(Ref<CQdExpression>(ExpressionOf(objCondExpressionToMatch)));
}

std::string CQdExpressionCol::ToString() {
  Report report(kClass, "IQdSerializable_ToString", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    // An empty collection gives "" without calling the dictionary serializer; FormatMask and
    // Replace are not used here.
    if (Count() == 0) return std::string();
    return Dictionary_ToString(Variant(items_), fieldDelimiter_, childrenFieldDelimiter_, encodeFields_, "");
  });
}

// Enumerates the dictionary directly, in its own order.
Ref<Enumerator> CQdExpressionCol::NewEnum() { return items_->NewEnum(); }

const ClassInfo* CQdExpressionCol::Class() const {
  using C = CQdExpressionCol;
  // Built once on first call and shared by every instance; Item is the default member.
  static const ClassInfo info =
      ClassBuilder<C, HostConversions>("CQdExpressionCol")
          .Method("Load", [](C& c, Args a) { return c.Load(RecordsetOf(a[0])); }, {1, 1})
          .Method("AddExternal", [](C& c, Args a) { return c.AddExternal(Ref<CQdExpression>(ExpressionOf(a[0]))); },
                  {1, 1})
          .Get("Item", &C::Item)
          .Default()
          .Get("Count", &C::Count)
          .Method("Remove", &C::Remove)
          .Method("RemoveAll", &C::RemoveAll)
          .Method("Items", &C::Items)
          .Method("Keys", &C::Keys)
          .Method("GetFieldIDs", &C::GetFieldIDs)
          .Put("Key", &C::Key, {1, 1})
          .Method("AppendExpressionCol",
                  [](C& c, Args a) {
                    // A first argument that is not an expression collection becomes null, and
                    // AppendExpressionCol then does nothing.
                    auto* source = a[0].IsObject() ? dynamic_cast<C*>(a[0].AsObject()) : nullptr;
                    std::string linking = a.Has(1) ? ToText(a[1]) : std::string();
                    c.AppendExpressionCol(Ref<C>(source), linking);
                    // The second argument is by reference: the updated linking text is written
                    // back only when the caller passed it.
                    if (a.Has(1)) a[1] = Variant(linking);
                  },
                  {1, 2})
          .Method("Add", &C::Add)
          .Method("GetMaxRow", &C::GetMaxRow)
          .Method("GetMatchID", [](C& c, Args a) { return c.GetMatchID(Ref<CQdExpression>(ExpressionOf(a[0]))); },
                  {1, 1})
          .Build();
  return &info;
}

}  // namespace qd
