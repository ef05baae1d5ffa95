/*
 * CQdChoiceValues reads a values table's (ID, name) pairs once through a data store's connection,
 * then answers every lookup from that cache. CQdField holds one field definition and builds its
 * CQdChoiceValues on demand from the values store. ValuesDataStore must be set before ChoiceValues
 * is read, and a different store drops the cached choices. LookupChoiceID instead queries the
 * table directly over a caller's connection. CQdFieldCollection keeps fields in insertion order,
 * with a map from ID to position for lookups.
 */
#include "host/field.h"

#include "base/text_compare.h"
#include "host/utilities.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"

namespace qd {

namespace {

// A text as an SQL string literal: quotes doubled, so the text cannot end the literal.
std::string SqlLiteral(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    // O'Brien becomes 'O''Brien'.
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

}  // namespace

CQdChoiceValues::CQdChoiceValues(Ref<CQdDataStore> store, std::string table, std::string idColumn,
                                 std::string nameColumn)
    : store_(std::move(store)),
      table_(std::move(table)),
      idColumn_(std::move(idColumn)),
      nameColumn_(std::move(nameColumn)) {}

void CQdChoiceValues::EnsureLoaded() {
  // Loads only once; rows added to the table afterwards are not seen by this object.
  if (loaded_) return;
  Ref<ado::Connection> connection = store_->GetConnection(brnDSEnsureOpenConnection);
  Ref<ado::Recordset> rs = connection->Execute(SqlForProvider(
      "SELECT " + Bracket(idColumn_) + ", " + Bracket(nameColumn_) + " FROM " + Bracket(table_), store_->ProviderType));
  // A previous attempt that threw partway through may have left rows; clearing prevents duplicates
  // on the retry.
  choices_.clear();
  // A null recordset yields an empty, loaded list.
  if (rs) {
    for (; !rs->Eof(); rs->MoveNext()) choices_.emplace_back(ToLong(rs->Value(0)), ToText(rs->Value(1)));
  }
  CloseRecordset(rs);
  // Set only after a successful read, so a failing query raises and the next call tries again.
  loaded_ = true;
}

int32_t CQdChoiceValues::FindChoiceID(const std::string& strText, int32_t lngStart) {
  EnsureLoaded();
  // A negative start counts as 0; a start at or past the end returns kNoChoiceID.
  for (size_t i = lngStart < 0 ? 0 : static_cast<size_t>(lngStart); i < choices_.size(); ++i)
    if (EqualsNoCase(choices_[i].second, strText)) return choices_[i].first;
  return kNoChoiceID;
}

std::string CQdChoiceValues::GetNameFromID(int32_t lngID) {
  EnsureLoaded();
  // The first pair with that ID wins, in the order the query returned rows.
  for (const auto& [id, name] : choices_)
    if (id == lngID) return name;
  return {};
}

int32_t CQdChoiceValues::Count() {
  EnsureLoaded();
  return static_cast<int32_t>(choices_.size());
}

const ClassInfo* CQdChoiceValues::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdChoiceValues, HostConversions>("CQdChoiceValues")
          .Method("FindChoiceID",
                  [](CQdChoiceValues& c, Args a) { return c.FindChoiceID(ToText(a[0]), a.Has(1) ? a[1].ToLong() : 0); },
                  {1, 2})
          .Method("GetNameFromID", &CQdChoiceValues::GetNameFromID)
          .Get("Count", &CQdChoiceValues::Count)
          .Build();
  return &info;
}

int32_t CQdField::LookupChoiceID(const std::string& strText, ado::Connection& connection, int32_t providerType) const {
  std::string name = Bracket(ValuesNameColumn()), value = SqlLiteral(strText);
  // On PostgreSQL both sides go through lower(): "High" gives lower([tName]) = lower('High').
  if (providerType == brnProviderPostgreSQL) {
    name = "lower(" + name + ")";
    value = "lower(" + value + ")";
  }
  Ref<ado::Recordset> rs = connection.Execute(SqlForProvider(
      "SELECT [nChoiceID] FROM " + Bracket(FieldValueTable) + " WHERE " + name + " = " + value, providerType));
  int32_t id = kNoChoiceID;
  // Only the first matching row is used; no rows gives kNoChoiceID.
  if (rs && !rs->Eof()) id = ToLong(rs->Value(0));
  CloseRecordset(rs);
  return id;
}

void CQdField::ValuesDataStore(Ref<CQdDataStore> store) {
  // Setting the same store object keeps the cached choices; any other store, or null, discards
  // them.
  if (store.get() != valuesStore_.get()) choiceValues_.reset();
  valuesStore_ = std::move(store);
}

Ref<CQdChoiceValues> CQdField::ChoiceValues() {
  if (!valuesStore_)
    RaiseError(err::ObjectVariableNotSet, "CQdField", "ValuesDataStore of field " + std::to_string(ID) + " is not set");
  // The table and column names are captured at creation, so later edits to them are not seen until
  // the values store changes.
  if (!choiceValues_)
    choiceValues_ = MakeRef<CQdChoiceValues>(valuesStore_, FieldValueTable, ValuesIDColumn(), ValuesNameColumn());
  return choiceValues_;
}

const ClassInfo* CQdField::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdField, HostConversions>("CQdField")
          .Property("ID", &CQdField::ID, [](CQdField& f, const Variant& v) { f.ID = v.ToLong(); })
          .Property("FieldName", &CQdField::FieldName)
          .Property("TableName", &CQdField::TableName)
          .Property("TableDSType", &CQdField::TableDSType,
                    [](CQdField& f, const Variant& v) { f.TableDSType = v.ToLong(); })
          .Property("Caption", &CQdField::Caption)
          .Property("FieldDataType", &CQdField::FieldDataType,
                    [](CQdField& f, const Variant& v) { f.FieldDataType = v.ToLong(); })
          .Property("RelationShipType", &CQdField::RelationShipType,
                    [](CQdField& f, const Variant& v) { f.RelationShipType = v.ToLong(); })
          .Property("IsChoiceField", &CQdField::IsChoiceField)
          .Property("FieldValueTable", &CQdField::FieldValueTable)
          .Property("ValueTableDSType", &CQdField::ValueTableDSType,
                    [](CQdField& f, const Variant& v) { f.ValueTableDSType = v.ToLong(); })
          .Property("ValueTableIDField", &CQdField::ValueTableIDField)
          .Property("ValueTableNameField", &CQdField::ValueTableNameField)
          .Property("LinkDefinition", &CQdField::LinkDefinition)
          .Property("LinkFieldID", &CQdField::LinkFieldID,
                    [](CQdField& f, const Variant& v) { f.LinkFieldID = v.ToLong(); })
          .Method("LookupChoiceID",
                  [](CQdField& f, Args a) {
                    // The second argument must be a connection object; a null one raises
                    // ObjectRequired.
                    Ref<ado::Connection> c = RefCast<ado::Connection>(a[1].ToObject());
                    if (!c) RaiseError(err::ObjectRequired);
                    // Scripts cannot pass providerType, so the default 0 is used and PostgreSQL's
                    // lower() form is never built here.
                    return f.LookupChoiceID(ToText(a[0]), *c);
                  },
                  {2, 2})
          .ObjectProperty("ValuesDataStore", Getter(&CQdField::ValuesDataStore),
                          [](CQdField& f, const Variant& v) { f.ValuesDataStore(RefCast<CQdDataStore>(v.ToObject())); })
          .Get("ChoiceValues", &CQdField::ChoiceValues)
          .Build();
  return &info;
}

void CQdFieldCollection::Add(Ref<CQdField> field) {
  if (!field) RaiseError(err::ObjectRequired);
  // Duplicate IDs raise KeyAlreadyExists, so each ID maps to one position.
  if (byId_.count(field->ID))
    RaiseError(err::KeyAlreadyExists, "CQdFieldCollection",
               "Field ID " + std::to_string(field->ID) + " is already defined");
  // The position is recorded before push_back, so it equals the new field's index in order_.
  byId_.emplace(field->ID, order_.size());
  order_.push_back(std::move(field));
}

CQdField* CQdFieldCollection::Find(int32_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : order_[it->second].get();
}

Ref<CQdField> CQdFieldCollection::Item(int32_t id) const {
  CQdField* field = Find(id);
  if (!field)
    RaiseError(err::InvalidProcedureCall, "CQdFieldCollection", "The project has no field " + std::to_string(id));
  return field;
}

Variant CQdFieldCollection::Keys() const {
  std::vector<Variant> keys;
  keys.reserve(order_.size());
  for (const auto& f : order_) keys.emplace_back(f->ID);
  return Variant(SafeArray::FromVector(std::move(keys)));
}

int32_t CQdFieldCollection::FindNextFieldIDByName(const std::string& strFieldName, int32_t lngStartAfterID) const {
  size_t start = 0;
  if (lngStartAfterID != 0) {
    auto it = byId_.find(lngStartAfterID);
    // An unknown start ID returns 0 rather than searching from the start.
    if (it == byId_.end()) return 0;
    // Searching starts just after the start field: with fields 10 "Name" and 20 "name", ("NAME",
    // 10) gives 20 and ("NAME", 20) gives 0.
    start = it->second + 1;
  }
  for (size_t i = start; i < order_.size(); ++i)
    if (EqualsNoCase(order_[i]->FieldName, strFieldName)) return order_[i]->ID;
  return 0;
}

Ref<Enumerator> CQdFieldCollection::NewEnum() {
  // The enumerator walks a snapshot of the fields in insertion order.
  std::vector<Variant> items(order_.begin(), order_.end());
  return MakeRef<VectorEnumerator>(std::move(items));
}

const ClassInfo* CQdFieldCollection::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdFieldCollection, HostConversions>("CQdFieldCollection")
          .Get("Item", &CQdFieldCollection::Item)
          .Default()
          .Get("Count", &CQdFieldCollection::Count)
          .Method("Exists", &CQdFieldCollection::Exists)
          .Get("Keys", &CQdFieldCollection::Keys)
          .Method("Add", [](CQdFieldCollection& c, Args a) { c.Add(RefCast<CQdField>(a[0].ToObject())); }, {1, 1})
          .Method("FindNextFieldIDByName",
                  [](CQdFieldCollection& c, Args a) {
                    // The start ID is optional and defaults to 0, meaning from the first field.
                    return c.FindNextFieldIDByName(ToText(a[0]), a.Has(1) ? ToLong(a[1]) : 0);
                  },
                  {1, 2})
          .Build();
  return &info;
}

}  // namespace qd
