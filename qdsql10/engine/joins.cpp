/*
 * Keeps a query's joins in insertion order, each optionally stored under a case-insensitive key,
 * and answers whether an equivalent join is already present. Add copies the values of caller
 * objects into a fresh CQdJoinedTable, while AddExternal stores the caller's object itself. Both
 * go through Store, which checks the key, appends to the parallel joins_ and keys_ vectors and
 * records the position in byTable_ under the folded joined-table name. Remove erases from both
 * vectors and rebuilds byTable_, because every later position shifts down by one. The Class
 * methods publish the types' members and methods to the host by name.
 */
#include "qdsql10/engine/joins.h"

#include "base/text_compare.h"
#include "common/report.h"
#include "host/utilities.h"

namespace qd {

namespace {
// Class name handed to Report by the collection's guarded methods.
constexpr std::string_view kColClass = "CQdJoinedTableCol";

// Two joins are equal when the joined table name and both join columns match ignoring case and
// both data-store types match exactly. Aliases, the join word and TableSource_1 are not compared,
// so the same table joined from a different source table on the same columns still matches.
bool SameJoin(const CQdJoinedTable& a, const CQdJoinedTable& b) {
  // Both joins need non-null TableSource_2 and JoinCondition; the CQdJoinedTable constructor
  // creates both.
  return EqualsNoCase(a.TableSource_2->DerivedTableName, b.TableSource_2->DerivedTableName) &&
         EqualsNoCase(a.JoinCondition->Field_Left, b.JoinCondition->Field_Left) &&
         EqualsNoCase(a.JoinCondition->Field_Right, b.JoinCondition->Field_Right) &&
         a.JoinCondition->ValueTableDSType == b.JoinCondition->ValueTableDSType &&
         a.JoinCondition->TableDSType == b.JoinCondition->TableDSType;
}
}  // namespace

// Built once, on the first call, as a function-local static and shared by every instance; it
// exposes the two names read-only plus GetSQL.
const ClassInfo* CQdTableSource::Class() const {
  static const ClassInfo info = ClassBuilder<CQdTableSource>("CQdTableSource")
                                    .Get("DerivedTableName", &CQdTableSource::DerivedTableName)
                                    .Get("TableAlias", &CQdTableSource::TableAlias)
                                    .Method("GetSQL", &CQdTableSource::GetSQL)
                                    .Build();
  return &info;
}

// ValueTableDSType and TableDSType are not registered, so a host cannot read the data-store types
// that SameJoin compares.
const ClassInfo* CQdJoinCondition::Class() const {
  static const ClassInfo info = ClassBuilder<CQdJoinCondition>("CQdJoinCondition")
                                    .Get("TableAlias_Left", &CQdJoinCondition::TableAlias_Left)
                                    .Get("Field_Left", &CQdJoinCondition::Field_Left)
                                    .Get("TableAlias_Right", &CQdJoinCondition::TableAlias_Right)
                                    .Get("Field_Right", &CQdJoinCondition::Field_Right)
                                    .Get("Operator", &CQdJoinCondition::Operator)
                                    .Method("GetSQL", &CQdJoinCondition::GetSQL)
                                    .Build();
  return &info;
}

// Every joined table starts with its own empty sub-objects, so Add can assign into them and
// SameJoin can dereference them without null checks.
CQdJoinedTable::CQdJoinedTable()
    : TableSource_1(MakeRef<CQdTableSource>()),
      TableSource_2(MakeRef<CQdTableSource>()),
      JoinCondition(MakeRef<CQdJoinCondition>()) {}

const ClassInfo* CQdJoinedTable::Class() const {
  static const ClassInfo info = ClassBuilder<CQdJoinedTable>("CQdJoinedTable")
                                    .Get("Join", &CQdJoinedTable::Join)
                                    .Get("TableSource_1", &CQdJoinedTable::TableSource_1)
                                    .Get("TableSource_2", &CQdJoinedTable::TableSource_2)
                                    .Get("JoinCondition", &CQdJoinedTable::JoinCondition)
                                    .Build();
  return &info;
}

// Shared tail of Add and AddExternal: it validates first, then appends to all three structures, so
// index i in joins_ and keys_ always describes the same join and byTable_ holds i.
void CQdJoinedTableCol::Store(const Ref<CQdJoinedTable>& joined, const std::string& key) {
  // A null join raises before anything is stored, leaving the collection unchanged.
  if (!joined) RaiseError(err::ObjectRequired);
  // An empty key never clashes, so any number of joins can be stored without a key. A non-empty
  // key clashes with an existing key that differs only in case, e.g. "Orders" after "ORDERS".
  if (!key.empty()) {
    for (const auto& k : keys_)
      if (!k.empty() && EqualsNoCase(k, key)) RaiseError(err::KeyAlreadyExists);
  }
  // The index entry is written before push_back, so joins_.size() is the position the new join is
  // about to take (0 for the first).
  byTable_[FoldCase(joined->TableSource_2->DerivedTableName)].push_back(joins_.size());
  joins_.push_back(joined);
  keys_.push_back(key);
}

// Recomputes every position from scratch. Removing position 2 of 4, for example, turns the stored
// index 3 into 2, so stale entries would point at the wrong join or past the end.
void CQdJoinedTableCol::RebuildIndex() {
  byTable_.clear();
  for (size_t i = 0; i < joins_.size(); ++i)
    byTable_[FoldCase(joins_[i]->TableSource_2->DerivedTableName)].push_back(i);
}

// Field values are copied into new sub-objects, so later changes to the argument objects do not
// reach the stored join. A null argument leaves that part at its empty defaults.
Ref<CQdJoinedTable> CQdJoinedTableCol::Add(const std::string& Join, const CQdJoinCondition* JoinCondition,
                                           const CQdTableSource* TableSource_2, const CQdTableSource* TableSource_1,
                                           const std::string& sKey) {
  auto joined = MakeRef<CQdJoinedTable>();
  joined->Join = Join;
  if (JoinCondition) {
    joined->JoinCondition->TableAlias_Left = JoinCondition->TableAlias_Left;
    joined->JoinCondition->Field_Left = JoinCondition->Field_Left;
    joined->JoinCondition->TableAlias_Right = JoinCondition->TableAlias_Right;
    joined->JoinCondition->Field_Right = JoinCondition->Field_Right;
    // The data-store types are copied as well because SameJoin compares them.
    joined->JoinCondition->ValueTableDSType = JoinCondition->ValueTableDSType;
    joined->JoinCondition->TableDSType = JoinCondition->TableDSType;
  }
  if (TableSource_2) {
    joined->TableSource_2->DerivedTableName = TableSource_2->DerivedTableName;
    joined->TableSource_2->TableAlias = TableSource_2->TableAlias;
  }
  if (TableSource_1) {
    joined->TableSource_1->DerivedTableName = TableSource_1->DerivedTableName;
    joined->TableSource_1->TableAlias = TableSource_1->TableAlias;
  }
  // If Store raises on a duplicate key, the new join is discarded and the collection is unchanged.
  Store(joined, sKey);
  return joined;
}

// Stores the caller's reference itself rather than a copy, so later changes made through that
// reference show up in the collection.
std::string CQdJoinedTableCol::AddExternal(const Ref<CQdJoinedTable>& oNewJoinedTable, const std::string& sKey) {
  Report report(kColClass, "AddExternal", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    Store(oNewJoinedTable, sKey);
    return sKey;
  });
}

Ref<CQdJoinedTable> CQdJoinedTableCol::Item(int32_t position) const {
  if (position < 1 || position > Count()) RaiseError(err::SubscriptOutOfRange);
  return joins_[static_cast<size_t>(position - 1)];
}

// Scans in insertion order and returns the first key equal ignoring case. Stored empty keys are
// skipped, so an empty key argument finds nothing and raises.
Ref<CQdJoinedTable> CQdJoinedTableCol::Item(const std::string& key) const {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (!keys_[i].empty() && EqualsNoCase(keys_[i], key)) return joins_[i];
  RaiseError(err::InvalidProcedureCall);
}

// Erases the same index from joins_ and keys_ to keep them parallel, then rebuilds byTable_
// because the stored positions are now stale.
void CQdJoinedTableCol::Remove(int32_t position) {
  if (position < 1 || position > Count()) RaiseError(err::SubscriptOutOfRange);
  joins_.erase(joins_.begin() + (position - 1));
  keys_.erase(keys_.begin() + (position - 1));
  RebuildIndex();
}

void CQdJoinedTableCol::Remove(const std::string& key) {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (!keys_[i].empty() && EqualsNoCase(keys_[i], key)) return Remove(static_cast<int32_t>(i + 1));
  RaiseError(err::InvalidProcedureCall);
}

// The count is added to, never reset, so the caller's starting value counts. Starting at 0 with
// stored joins A, B and C of the same table, where C equals the argument, the result is true, the
// count is 2 and the alias is C's. With no match the alias is left as it was.
bool CQdJoinedTableCol::IsTableJoined(const CQdJoinedTable& oJoinedTable, int32_t& lngNumberOfInstancesOfTable,
                                      std::string& strJoinedTableAlias) const {
  Report report(kColClass, "IsTableJoined", &SharedApplicationLogger());
  return Guard(report, [&] {
    // Joins of other tables neither match nor count, so only this table's joins are visited.
    auto it = byTable_.find(FoldCase(oJoinedTable.TableSource_2->DerivedTableName));
    // No join of this table is stored: false, with the count and alias untouched.
    if (it == byTable_.end()) return false;
    // Each position list is ascending, whether appended by Store or rebuilt in order, so joins are
    // visited in insertion order and the count covers only those before the match.
    for (size_t position : it->second) {
      const CQdJoinedTable& stored = *joins_[position];
      if (SameJoin(stored, oJoinedTable)) {
        strJoinedTableAlias = stored.TableSource_2->TableAlias;
        return true;
      }
      ++lngNumberOfInstancesOfTable;
    }
    return false;
  });
}

// Enumerates a snapshot of the references, so removing joins during enumeration does not alter
// what is enumerated.
Ref<Enumerator> CQdJoinedTableCol::NewEnum() {
  std::vector<Variant> items(joins_.begin(), joins_.end());
  return MakeRef<VectorEnumerator>(std::move(items));
}

const ClassInfo* CQdJoinedTableCol::Class() const {
  static const ClassInfo info = ClassBuilder<CQdJoinedTableCol>("CQdJoinedTableCol")
                                    .Get("Item",
                                         [](CQdJoinedTableCol& c, Args a) {
                                           // A string argument looks up by key; anything else
                                           // becomes a 1-based position. A numeric string such as
                                           // "2" is therefore treated as a key.
                                           if (a[0].IsString()) return Variant(c.Item(a[0].AsString()));
                                           return Variant(c.Item(a[0].ToLong()));
                                         },
                                         {1, 1})
                                    .Default()
                                    .Get("Count", &CQdJoinedTableCol::Count)
                                    .Method("Remove",
                                            [](CQdJoinedTableCol& c, Args a) {
                                              if (a[0].IsString()) c.Remove(a[0].AsString());
                                              else c.Remove(a[0].ToLong());
                                            },
                                            {1, 1})
                                    .Method("IsTableJoined",
                                            [](CQdJoinedTableCol& c, Args a) {
                                              Ref<CQdJoinedTable> joined = RefCast<CQdJoinedTable>(a[0].ToObject());
                                              // A non-object, or an object of another class,
                                              // raises TypeMismatch.
                                              if (!joined) RaiseError(err::TypeMismatch);
                                              // The host passes the count and alias by reference:
                                              // they are read from a[1] and a[2], updated by
                                              // IsTableJoined and written back.
                                              int32_t instances = ToLong(a[1]);
                                              std::string alias = ToText(a[2]);
                                              bool found = c.IsTableJoined(*joined, instances, alias);
                                              a[1] = Variant(instances);
                                              a[2] = Variant(alias);
                                              return found;
                                            },
                                            {3, 3})
                                    .Build();
  return &info;
}

}  // namespace qd
