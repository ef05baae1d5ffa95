/*
 * Implements the field wrapper and the collection the engine works with. Each object takes an
 * instance number from the shared generator and logs its creation and end under it. CQdSQLFieldCol
 * keeps two views that must stay in step: order_ holds the wrappers in insertion order, and byId_
 * maps each field ID to its index in order_. Add writes to both, and Remove rebuilds the map. Both
 * LoadFromDtsFields overloads fill the collection through Add, so null fields and repeated IDs are
 * skipped there. SQLFieldCol_GetFirstOfType searches the collection from outside the class.
 */
#include "qdsql10/sql/sql_field.h"

#include "base/text_compare.h"
#include "common/class_id_generator.h"
#include "common/report.h"
#include "host/utilities.h"
#include "platform/automation/safe_array.h"

namespace qd {

namespace {
constexpr std::string_view kFieldClass = "CQdSQLField";
constexpr std::string_view kColClass = "CQdSQLFieldCol";
}  // namespace

CQdSQLField::CQdSQLField() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kFieldClass, instance_, &SharedApplicationLogger());
}

CQdSQLField::~CQdSQLField() { ReportTerminating(kFieldClass, instance_, &SharedApplicationLogger()); }

int32_t CQdSQLField::FieldID() const {
  // A wrapper whose host field was never set raises "object variable not set" here rather than
  // dereferencing null.
  if (!field_) RaiseError(err::ObjectVariableNotSet);
  return field_->ID;
}

const ClassInfo* CQdSQLField::Class() const {
  // Built once on first use and shared by every wrapper; it gives late-bound callers read-only
  // FieldID, DtsField and InstanceNumber, and readable and writable aliases and IsUsedInSQL.
  static const ClassInfo info = ClassBuilder<CQdSQLField, HostConversions>("CQdSQLField")
                                    .Get("FieldID", &CQdSQLField::FieldID)
                                    .Get("DtsField", &CQdSQLField::DtsField)
                                    .Property("SqlFieldAlias", &CQdSQLField::SqlFieldAlias)
                                    .Property("SqlTableAlias", &CQdSQLField::SqlTableAlias)
                                    .Property("IsUsedInSQL", &CQdSQLField::IsUsedInSQL)
                                    .Get("InstanceNumber", &CQdSQLField::InstanceNumber)
                                    .Build();
  return &info;
}

CQdSQLFieldCol::CQdSQLFieldCol() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kColClass, instance_, &SharedApplicationLogger());
}

CQdSQLFieldCol::~CQdSQLFieldCol() { ReportTerminating(kColClass, instance_, &SharedApplicationLogger()); }

CQdSQLField* CQdSQLFieldCol::Item(int32_t lngFieldID) const {
  auto it = byId_.find(lngFieldID);
  // byId_ holds an index into order_, so a hit is a direct vector access.
  return it == byId_.end() ? nullptr : order_[it->second].get();
}

void CQdSQLFieldCol::Remove(int32_t lngFieldID) {
  auto it = byId_.find(lngFieldID);
  if (it == byId_.end()) RaiseError(32811, "Scripting.Dictionary", "Element not found");
  // Erasing shifts every later wrapper down one place, so the map is rebuilt from order_ instead
  // of patched: removing ID 9 from IDs [7, 9, 4] leaves [7, 4], and ID 4 now maps to index 1.
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(it->second));
  byId_.clear();
  for (size_t i = 0; i < order_.size(); ++i) byId_.emplace(order_[i]->FieldID(), i);
}

void CQdSQLFieldCol::RemoveAll() {
  order_.clear();
  byId_.clear();
}

Variant CQdSQLFieldCol::Items() const {
  // Each wrapper becomes a Variant in insertion order, so index i here matches index i of Keys.
  std::vector<Variant> items(order_.begin(), order_.end());
  return Variant(SafeArray::FromVector(std::move(items)));
}

Variant CQdSQLFieldCol::Keys() const {
  std::vector<Variant> keys;
  keys.reserve(order_.size());
  for (const auto& f : order_) keys.emplace_back(f->FieldID());
  return Variant(SafeArray::FromVector(std::move(keys)));
}

Ref<Enumerator> CQdSQLFieldCol::NewEnum() {
  std::vector<Variant> keys;
  // Enumeration yields field IDs, not wrappers. The IDs are collected when the enumerator is made,
  // so later changes to the collection do not affect a running enumeration.
  for (const auto& f : order_) keys.emplace_back(f->FieldID());
  return MakeRef<VectorEnumerator>(std::move(keys));
}

Ref<CQdSQLField> CQdSQLFieldCol::Add(const Ref<CQdField>& objField) {
  Report report(kColClass, "Add", &SharedApplicationLogger());
  return Guard(report, [&]() -> Ref<CQdSQLField> {
    if (!objField) return nullptr;
    int32_t id = objField->ID;
    // A repeated ID is not an error: the first wrapper stays and the caller gets null.
    if (byId_.count(id)) return nullptr;
    auto wrapper = MakeRef<CQdSQLField>();
    wrapper->SetDtsField(objField);
    // The index is taken before push_back, so it is the new wrapper's position.
    byId_.emplace(id, order_.size());
    order_.push_back(wrapper);
    return wrapper;
  });
}

void CQdSQLFieldCol::LoadFromDtsFields(CQdFieldCollection& oFields) {
  Report report(kColClass, "LoadFromDtsFields", &SharedApplicationLogger());
  Guard(report, [&] {
    Variant keys = oFields.Keys();
    const SafeArray& array = *keys.AsArray();
    // The reserve uses the key count; an empty key array (UBound one below LBound) reserves
    // nothing extra and the loop does not run.
    order_.reserve(order_.size() + static_cast<size_t>(array.UBound() - array.LBound() + 1));
    for (int32_t i = array.LBound(); i <= array.UBound(); ++i) {
      // IDs that Find does not resolve are skipped, and IDs already present are dropped by Add, so
      // loading the same collection twice adds nothing the second time.
      if (CQdField* field = oFields.Find(array.At(i).ToLong())) Add(Ref<CQdField>(field));
    }
  });
}

void CQdSQLFieldCol::LoadFromDtsFields(Object& oFields) {
  // A real CQdFieldCollection takes the typed path; any other object is read through its
  // late-bound Keys and Item.
  if (auto* typed = dynamic_cast<CQdFieldCollection*>(&oFields)) return LoadFromDtsFields(*typed);
  Report report(kColClass, "LoadFromDtsFields", &SharedApplicationLogger());
  Guard(report, [&] {
    Variant keys = oFields.Get("Keys");
    if (!keys.IsArray()) RaiseError(err::TypeMismatch);
    const SafeArray& array = *keys.AsArray();
    for (int32_t i = array.LBound(); i <= array.UBound(); ++i) {
      // Each item is fetched by its ID; items that are not objects, or not CQdField objects, are
      // skipped silently.
      Variant item = oFields.Get("Item", {Variant(array.At(i).ToLong())});
      if (item.IsObject()) {
        if (Ref<CQdField> field = RefCast<CQdField>(item.ToObject())) Add(field);
      }
    }
  });
}

CQdSQLField* CQdSQLFieldCol::GetFieldByName(const std::string& strTableName, const std::string& strFieldName) const {
  for (const auto& wrapper : order_) {
    CQdField* f = wrapper->DtsField();
    // Linear scan in insertion order; a wrapper with no host field never matches.
    if (f && EqualsNoCase(f->TableName, strTableName) && EqualsNoCase(f->FieldName, strFieldName)) return wrapper.get();
  }
  return nullptr;
}

const ClassInfo* CQdSQLFieldCol::Class() const {
  static const ClassInfo info = ClassBuilder<CQdSQLFieldCol>("CQdSQLFieldCol")
                                    .Get("Item",
                                         [](CQdSQLFieldCol& c, Args a) {
                                           Report report(kColClass, "Item", &SharedApplicationLogger());
                                           return Guard(report, [&] { return Variant(c.Item(a[0].ToLong())); });
                                         },
                                         {1, 1})
                                    .Default()
                                    .Get("Count", &CQdSQLFieldCol::Count)
                                    .Method("Remove", &CQdSQLFieldCol::Remove)
                                    .Method("RemoveAll", &CQdSQLFieldCol::RemoveAll)
                                    .Method("Exists", &CQdSQLFieldCol::Exists)
                                    .Get("Items", &CQdSQLFieldCol::Items)
                                    .Get("Keys", &CQdSQLFieldCol::Keys)
                                    .Method("Add",
                                            [](CQdSQLFieldCol& c, Args a) {
                                              // Nothing gives Empty. Another kind of object raises
                                              // a type mismatch. A repeated ID also gives Empty,
                                              // because Add returns null.
                                              if (a[0].IsNothing()) return Variant();
                                              Ref<CQdField> field = RefCast<CQdField>(a[0].ToObject());
                                              if (!field) RaiseError(err::TypeMismatch);
                                              Ref<CQdSQLField> added = c.Add(field);
                                              return added ? Variant(added) : Variant();
                                            },
                                            {1, 1})
                                    .Build();
  return &info;
}

Ref<CQdField> SQLFieldCol_GetFirstOfType(const CQdSQLFieldCol& oFields, int32_t lngRelationshipType,
                                         const Variant& varFieldIDs, const Variant& varUsedInSQL) {
  Report report("", "SQLFieldCol_GetFirstOfType", &SharedApplicationLogger());
  // The step numbers set below are the marks the report can show if the body fails.
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, Ref<CQdField>(), [&]() -> Ref<CQdField> {
    report.At(10);
    // Only a Boolean turns on the IsUsedInSQL filter; the default Missing, or any other type,
    // leaves it off.
    bool filter = varUsedInSQL.IsBoolean();
    auto qualifies = [&](const CQdSQLField* wrapper) {
      if (!wrapper || !wrapper->DtsField()) return false;
      if (filter && varUsedInSQL.AsBool() != wrapper->IsUsedInSQL) return false;
      return wrapper->DtsField()->RelationShipType == lngRelationshipType;
    };
    // Without an ID array the search covers the whole collection in insertion order.
    if (!varFieldIDs.IsArray()) {
      report.At(20);
      for (const auto& wrapper : oFields.Ordered())
        if (qualifies(wrapper.get())) return Ref<CQdField>(wrapper->DtsField());
      return nullptr;
    }
    report.At(30);
    const SafeArray& ids = *varFieldIDs.AsArray();
    for (int32_t i = ids.LBound(); i <= ids.UBound(); ++i) {
      // Here the array's order decides which match comes first. An ID that is not in the
      // collection gives a null wrapper, which qualifies rejects.
      const CQdSQLField* wrapper = oFields.Item(ToLong(ids.At(i)));
      if (qualifies(wrapper)) return Ref<CQdField>(wrapper->DtsField());
    }
    return nullptr;
  });
}

}  // namespace qd
