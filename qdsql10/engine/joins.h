#pragma once
// The joins of a FROM clause: CQdTableSource (a table expression and its
// alias), CQdJoinCondition (the ON equality), CQdJoinedTable (one join) and
// CQdJoinedTableCol (the joins in order). The engine builds them; a host reads.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/automation/object.h"

namespace qd {

class CQdTableSource : public Object {
 public:
  const ClassInfo* Class() const override;
  std::string DerivedTableName;
  std::string TableAlias;
  // DerivedTableName + " AS " + TableAlias.
  std::string GetSQL() const { return DerivedTableName + " AS " + TableAlias; }
};

class CQdJoinCondition : public Object {
 public:
  const ClassInfo* Class() const override;
  std::string TableAlias_Left, Field_Left;
  std::string TableAlias_Right, Field_Right;
  // Never set: the condition is always an equality.
  const std::string& Operator() const noexcept { return operator_; }
  int32_t ValueTableDSType = 0;
  int32_t TableDSType = 0;
  // Left alias + "." + left column + " = " + right alias + "." + right column.
  std::string GetSQL() const {
    return TableAlias_Left + "." + Field_Left + " = " + TableAlias_Right + "." + Field_Right;
  }

 private:
  std::string operator_;
};

class CQdJoinedTable : public Object {
 public:
  CQdJoinedTable();
  const ClassInfo* Class() const override;
  // "LEFT JOIN" for every join the engine writes; empty for a main-table entry.
  std::string Join;
  Ref<CQdTableSource> TableSource_1;  // the table joined from
  Ref<CQdTableSource> TableSource_2;  // the joined table
  Ref<CQdJoinCondition> JoinCondition;
};

class CQdJoinedTableCol : public Object {
 public:
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  // A new joined table with that join word whose condition and table sources
  // take the values of the given objects; stored under sKey when it is not empty.
  Ref<CQdJoinedTable> Add(const std::string& Join, const CQdJoinCondition* JoinCondition,
                          const CQdTableSource* TableSource_2, const CQdTableSource* TableSource_1,
                          const std::string& sKey = {});
  // Stores the given joined table (under sKey when not empty) and returns sKey;
  // a failure (a duplicate key) is logged and gives "".
  std::string AddExternal(const Ref<CQdJoinedTable>& oNewJoinedTable, const std::string& sKey = {});
  // By 1-based position; raises 9 when out of range.
  Ref<CQdJoinedTable> Item(int32_t position) const;
  // By key; raises 5 when no join has it.
  Ref<CQdJoinedTable> Item(const std::string& key) const;
  int32_t Count() const noexcept { return static_cast<int32_t>(joins_.size()); }
  void Remove(int32_t position);
  void Remove(const std::string& key);
  const std::vector<Ref<CQdJoinedTable>>& Ordered() const noexcept { return joins_; }

  // Whether a join equal to oJoinedTable is stored (same joined table name,
  // columns and data-store types). Stored joins of the same table that are not
  // equal and come before the match add 1 each to lngNumberOfInstancesOfTable.
  // On a match strJoinedTableAlias receives the stored join's alias.
  bool IsTableJoined(const CQdJoinedTable& oJoinedTable, int32_t& lngNumberOfInstancesOfTable,
                     std::string& strJoinedTableAlias) const;

 private:
  void Store(const Ref<CQdJoinedTable>& joined, const std::string& key);
  void RebuildIndex();

  std::vector<Ref<CQdJoinedTable>> joins_;
  std::vector<std::string> keys_;  // by position; "" for joins stored without a key
  // Positions of the joins by the folded name of their joined table, so a lookup
  // visits only the joins that can match or count.
  std::unordered_map<std::string, std::vector<size_t>> byTable_;
};

}  // namespace qd
