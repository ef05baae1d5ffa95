#pragma once
// The engine's working set: CQdSQLField wraps one host field with the table and
// column alias the current statement gives it; CQdSQLFieldCol holds them by
// field ID in insertion order.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/field.h"
#include "platform/automation/object.h"

namespace qd {

class CQdSQLField : public Object {
 public:
  CQdSQLField();
  ~CQdSQLField() override;
  const ClassInfo* Class() const override;

  CQdField* DtsField() const noexcept { return field_.get(); }
  // Set once, when the collection creates the wrapper.
  void SetDtsField(Ref<CQdField> field) { field_ = std::move(field); }
  // The wrapped field's ID, read from the host field on every call.
  int32_t FieldID() const;

  std::string SqlTableAlias;
  std::string SqlFieldAlias;
  bool IsUsedInSQL = false;
  int32_t InstanceNumber() const noexcept { return instance_; }

 private:
  Ref<CQdField> field_;
  int32_t instance_;
};

class CQdSQLFieldCol : public Object {
 public:
  CQdSQLFieldCol();
  ~CQdSQLFieldCol() override;
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  // The wrapper of that ID, or null.
  CQdSQLField* Item(int32_t lngFieldID) const;
  int32_t Count() const noexcept { return static_cast<int32_t>(order_.size()); }
  // Raises the dictionary's error 32811 for an absent ID.
  void Remove(int32_t lngFieldID);
  void RemoveAll();
  bool Exists(int32_t lngFieldID) const { return byId_.count(lngFieldID) != 0; }
  Variant Items() const;
  Variant Keys() const;
  // A new wrapper of the field, or null when objField is null or its ID is already present.
  Ref<CQdSQLField> Add(const Ref<CQdField>& objField);
  // Wraps every CQdField of the project's collection (other items are skipped).
  void LoadFromDtsFields(CQdFieldCollection& oFields);
  // Late-bound form: any collection offering Keys and Item.
  void LoadFromDtsFields(Object& oFields);

  // Wrappers in insertion order.
  const std::vector<Ref<CQdSQLField>>& Ordered() const noexcept { return order_; }
  // The first wrapper, in insertion order, whose host field has that table and
  // column (both compared without regard to case); null when none.
  CQdSQLField* GetFieldByName(const std::string& strTableName, const std::string& strFieldName) const;
  int32_t InstanceNumber() const noexcept { return instance_; }

 private:
  std::vector<Ref<CQdSQLField>> order_;
  std::unordered_map<int32_t, size_t> byId_;
  int32_t instance_;
};

// The host field of the first wrapper, among varFieldIDs (all wrappers in
// insertion order when it is not an array), whose RelationShipType equals
// lngRelationshipType and, when varUsedInSQL is a Boolean, whose IsUsedInSQL
// equals it. Null when none; a failure is logged and gives null.
Ref<CQdField> SQLFieldCol_GetFirstOfType(const CQdSQLFieldCol& oFields, int32_t lngRelationshipType,
                                         const Variant& varFieldIDs, const Variant& varUsedInSQL = Variant::Missing());

}  // namespace qd
