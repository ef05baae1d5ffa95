#pragma once
// CQdExpressionCol: the conditions of one query definition, keyed by row
// number; enumeration (key) order is insertion order and is the order in which
// the WHERE builder emits them.

#include <cstdint>
#include <string>

#include "common/serializable.h"
#include "platform/ado/recordset.h"
#include "platform/automation/object.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/cond_interfaces.h"
#include "qdsql10/conditions/expression.h"

namespace qd {

class CQdExpressionCol : public Object, public IQdCondExpressionCol, public IQdSerializable {
 public:
  CQdExpressionCol();
  ~CQdExpressionCol() override;
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  // Adds every row of the query-definition recordset (a repeated nRow is
  // skipped); the collection is not emptied first. False for a missing recordset.
  bool Load(ado::Recordset* recQueryDefinition);
  // Adds under the condition's Row (shared, not copied); false when that key exists.
  bool AddExternal(const Ref<CQdExpression>& oExpression);
  // The condition of that row, or null.
  Ref<CQdExpression> Item(int32_t lngKey) const;
  int32_t Count() const noexcept { return static_cast<int32_t>(items_->Count()); }
  // Raises the dictionary's error 32811 for a missing key.
  void Remove(int32_t lngKey) { items_->Remove(Variant(lngKey)); }
  void RemoveAll() { items_->RemoveAll(); }
  Variant Items() const { return items_->Items(); }
  Variant Keys() const { return items_->Keys(); }
  // Renames a key; the condition's Row stays as it was.
  void Key(int32_t lngKey, int32_t lngNewKey) { items_->RenameKey(Variant(lngKey), Variant(lngNewKey)); }
  // Distinct field IDs of the conditions (also second fields of value type 3 and
  // parameter fields of value type 1), first appearance first; Empty when empty.
  Variant GetFieldIDs();
  // Appends clones renumbered after this collection's rows; strLinkingAndOr is in/out.
  void AppendExpressionCol(const Ref<CQdExpressionCol>& objExpressionCol, std::string& strLinkingAndOr);
  // Adds a condition under GetMaxRow() + 1.
  bool Add(int32_t lngFieldID, const std::string& strOperator, const Variant& varFieldValue,
           const std::string& strAndOr);
  // The largest key; -1 when empty.
  int32_t GetMaxRow();
  // Row of the last condition (in key order) equal to the given one, or -1.
  int32_t GetMatchID(const Ref<CQdExpression>& oExpressionToMatch);
  // Writes the conditions into the recordset, row by row from its current row.
  bool FillRecordset(ado::Recordset* rs);

  // Conditions in key order (C++ callers).
  std::vector<Ref<CQdExpression>> Ordered() const;

  // IQdCondExpressionCol
  bool IQdCondExpressionCol_Load(const Variant& objQueryDefinition) override;
  bool IQdCondExpressionCol_AddExternal(const Variant& objCondExpression) override;
  Variant IQdCondExpressionCol_Item(int32_t lngKey) override { return Variant(Item(lngKey)); }
  int32_t IQdCondExpressionCol_Count() override { return Count(); }
  void IQdCondExpressionCol_Remove(int32_t lngKey) override { Remove(lngKey); }
  void IQdCondExpressionCol_RemoveAll() override { RemoveAll(); }
  Variant IQdCondExpressionCol_Items() override { return Items(); }
  Variant IQdCondExpressionCol_Keys() override { return Keys(); }
  void IQdCondExpressionCol_Key(int32_t lngKey, int32_t lngNewKey) override { Key(lngKey, lngNewKey); }
  Variant GetFieldsOfType(int32_t lngFieldType) override;
  Variant GetValuesOfType(int32_t) override { return Variant(); }
  Variant GetParameterValues(const std::string& strSearchRegExp) override;
  void AppendExternalCol(const Variant& objCondExpressionCol, std::string& strLinkingAndOr) override;
  int32_t IQdCondExpressionCol_GetMaxRow() override { return GetMaxRow(); }
  int32_t IQdCondExpressionCol_GetMatchID(const Variant& objCondExpressionToMatch) override;
  bool IQdCondExpressionCol_Fill(const Variant& objExprDefinition) override;
  bool Exists(int32_t lngKey) override { return items_->Exists(Variant(lngKey)); }

  // IQdSerializable
  std::string get_FieldDelimiter() override { return fieldDelimiter_; }
  void put_FieldDelimiter(const std::string& v) override { fieldDelimiter_ = v; }
  Variant get_SerialPersistentFields() override { return serialPersistentFields_; }
  void put_SerialPersistentFields(const Variant& v) override { serialPersistentFields_ = v; }
  bool get_EncodeFields() override { return encodeFields_; }
  void put_EncodeFields(bool v) override { encodeFields_ = v; }
  // Each condition's text (with this collection's EncodeFields and
  // ChildrenFieldDelimiter, left on the conditions) joined by FieldDelimiter.
  std::string ToString() override;
  std::string get_ChildrenFieldDelimiter() override { return childrenFieldDelimiter_; }
  void put_ChildrenFieldDelimiter(const std::string& v) override { childrenFieldDelimiter_ = v; }
  std::string get_FormatMask() override { return formatMask_; }
  void put_FormatMask(const std::string& v) override { formatMask_ = v; }
  Variant get_Replace() override { return replace_; }
  void put_Replace(const Variant& v) override { replace_ = v; }

 private:
  template <class CloneFn>
  void Append(const CQdExpressionCol& source, std::string& strLinkingAndOr, CloneFn clone);

  Ref<scripting::Dictionary> items_;
  std::string fieldDelimiter_ = "&";
  std::string childrenFieldDelimiter_;
  bool encodeFields_ = false;
  std::string formatMask_;
  Variant replace_, serialPersistentFields_;
  int32_t instance_;
};

// The condition an object variant holds, or null.
CQdExpression* ExpressionOf(const Variant& value);

}  // namespace qd
