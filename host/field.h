#pragma once
// CQdField: one field definition of a project; CQdChoiceValues: the choices of
// a choice field read from its values table; CQdFieldCollection: the project's
// fields by ID.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/data_store.h"
#include "platform/automation/object.h"

namespace qd {

// RelationShipType values the query library tests.
inline constexpr int32_t brnRelationshipTypeMainTable = -1;
inline constexpr int32_t brnRelationshipTypeLinkedField = 6;

// Choice ID given for a text that names no choice.
inline constexpr int32_t kNoChoiceID = -5555;

class CQdField;

// The (ID, name) pairs of a values table, read once through the values data store.
class CQdChoiceValues : public Object {
 public:
  CQdChoiceValues(Ref<CQdDataStore> store, std::string table, std::string idColumn, std::string nameColumn);
  const ClassInfo* Class() const override;

  // The ID of the first choice at or after position lngStart (0-based) whose
  // name equals the text without regard to case; kNoChoiceID when none does.
  int32_t FindChoiceID(const std::string& strText, int32_t lngStart = 0);
  // The name of the choice with that ID; "" when there is none.
  std::string GetNameFromID(int32_t lngID);
  int32_t Count();

 private:
  void EnsureLoaded();

  Ref<CQdDataStore> store_;
  std::string table_, idColumn_, nameColumn_;
  bool loaded_ = false;
  std::vector<std::pair<int32_t, std::string>> choices_;
};

class CQdField : public Object {
 public:
  const ClassInfo* Class() const override;

  int32_t ID = 0;
  std::string FieldName;
  std::string TableName;
  int32_t TableDSType = 0;
  std::string Caption;
  int32_t FieldDataType = 0;
  int32_t RelationShipType = 0;
  bool IsChoiceField = false;
  std::string FieldValueTable;
  int32_t ValueTableDSType = 0;
  std::string ValueTableIDField;
  std::string ValueTableNameField;
  std::string LinkDefinition;
  int32_t LinkFieldID = 0;

  // Key and text column of the values table, with the defaults "nID" and "tName".
  std::string ValuesIDColumn() const { return ValueTableIDField.empty() ? "nID" : ValueTableIDField; }
  std::string ValuesNameColumn() const { return ValueTableNameField.empty() ? "tName" : ValueTableNameField; }

  // The choice order number (column nChoiceID of the values table) of the
  // choice named strText, read through the given open connection;
  // kNoChoiceID when no choice has that name.
  // The values store's provider type decides the SQL dialect (PostgreSQL
  // compares the name without case through lower(), as SQL Server's collation does).
  int32_t LookupChoiceID(const std::string& strText, ado::Connection& connection, int32_t providerType = 0) const;

  // The data store that holds the values table; set before ChoiceValues is read.
  void ValuesDataStore(Ref<CQdDataStore> store);
  const Ref<CQdDataStore>& ValuesDataStore() const noexcept { return valuesStore_; }
  // The field's choices; raises 91 when no values data store was set.
  Ref<CQdChoiceValues> ChoiceValues();

 private:
  Ref<CQdDataStore> valuesStore_;
  Ref<CQdChoiceValues> choiceValues_;
};

class CQdFieldCollection : public Object {
 public:
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  // Adds a field under its ID; raises 457 when the ID is already there.
  void Add(Ref<CQdField> field);
  // The field of that ID; raises 5 when absent.
  Ref<CQdField> Item(int32_t id) const;
  CQdField* Find(int32_t id) const;
  bool Exists(int32_t id) const { return Find(id) != nullptr; }
  int32_t Count() const noexcept { return static_cast<int32_t>(order_.size()); }
  // Array of the field IDs in insertion order.
  Variant Keys() const;
  // The ID of the first field after the one with ID lngStartAfterID (0: from the
  // start), in insertion order, whose FieldName equals strFieldName without
  // regard to case; 0 when there is none.
  int32_t FindNextFieldIDByName(const std::string& strFieldName, int32_t lngStartAfterID = 0) const;

 private:
  std::vector<Ref<CQdField>> order_;
  std::unordered_map<int32_t, size_t> byId_;
};

}  // namespace qd
