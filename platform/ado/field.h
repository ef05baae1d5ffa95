// ADODB.Field and ADODB.Fields: views on one column (and the columns) of a Recordset.
#pragma once

#include "platform/ado/recordset.h"
#include "platform/automation/object.h"

namespace qd::ado {

class Field : public Object {
 public:
  Field(Ref<Recordset> recordset, int index) : rs_(std::move(recordset)), index_(index) {}
  const ClassInfo* Class() const override;

  const std::string& Name() const { return rs_->Column(index_).name; }
  Variant Value() const { return rs_->Value(index_); }
  void SetValue(const Variant& v) { rs_->SetValue(index_, v); }
  int Type() const { return rs_->Column(index_).type; }
  long DefinedSize() const { return rs_->Column(index_).definedSize; }
  long ActualSize() const { return rs_->ActualSize(index_); }
  int Attributes() const;
  int Index() const { return index_; }

 private:
  Ref<Recordset> rs_;
  int index_;
};

class Fields : public Object {
 public:
  explicit Fields(Ref<Recordset> recordset) : rs_(std::move(recordset)) {}
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  long Count() const { return rs_->FieldCount(); }
  // By name (without regard to case) or ordinal; raises 3265 when there is none.
  Ref<Field> Item(const Variant& index);
  void Append(const std::string& name, int type, long definedSize = 0, int attributes = 0) {
    rs_->AppendField(name, type, definedSize, attributes);
  }

 private:
  Ref<Recordset> rs_;
};

}  // namespace qd::ado
