/*
 * Declares the two abstract C++ interfaces behind the late-bound views IQdCondExpression and
 * IQdCondExpressionCol. The order of declaration follows the order in which the view tables in
 * register.cpp list the members, and those tables give the members their slot ids, so the two must
 * be kept in step.
 */
#pragma once
// The product-wide views of a condition and of a condition list (interface
// library QdBrnInt), in slot order. Members whose names the classes' own
// interfaces also use carry the interface name in front.

#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace qd {

// One condition, seen through text and number properties plus copy and recordset exchange.
// CQdExpression is one implementation of it.
class IQdCondExpression {
 public:
  virtual ~IQdCondExpression() = default;
  virtual std::string get_Field() = 0;
  virtual void put_Field(const std::string& value) = 0;
  virtual std::string get_Operator() = 0;
  virtual void put_Operator(const std::string& value) = 0;
  virtual std::string get_Value() = 0;
  virtual void put_Value(const std::string& value) = 0;
  virtual std::string get_AndOr() = 0;
  virtual void put_AndOr(const std::string& value) = 0;
  virtual std::string get_PreAndOr() = 0;
  virtual void put_PreAndOr(const std::string& value) = 0;
  // CQdExpression answers FieldType and OperatorType with 0 and ignores writes; only ValueType is
  // stored.
  virtual int32_t get_FieldType() = 0;
  virtual void put_FieldType(int32_t value) = 0;
  virtual int32_t get_ValueType() = 0;
  virtual void put_ValueType(int32_t value) = 0;
  virtual int32_t get_OperatorType() = 0;
  virtual void put_OperatorType(int32_t value) = 0;
  virtual int32_t get_Level() = 0;
  virtual void put_Level(int32_t value) = 0;
  // Parent, Child and Brother link the condition to others in a tree of groups by number,
  // alongside Level and Row.
  virtual int32_t get_Parent() = 0;
  virtual void put_Parent(int32_t value) = 0;
  virtual int32_t get_Child() = 0;
  virtual void put_Child(int32_t value) = 0;
  virtual int32_t get_Brother() = 0;
  virtual void put_Brother(int32_t value) = 0;
  virtual int32_t get_Row() = 0;
  virtual void put_Row(int32_t value) = 0;
  virtual int32_t get_FieldID() = 0;
  virtual void put_FieldID(int32_t value) = 0;
  // A copy of the condition as the interface sees it (null on failure).
  virtual Ref<Object> IQdCondExpression_Clone() = 0;
  // The argument arrives unwrapped from the view. CQdExpression returns false for Copy, while for
  // Fill and Load it expects a recordset and returns false for anything else.
  virtual bool Copy(const Variant& objSourceCondExpression) = 0;
  virtual bool Fill(const Variant& objExprDefinition) = 0;
  virtual bool Load(const Variant& objExprDefinition) = 0;
};

// A keyed list of conditions, with lookup, removal, re-keying and queries by field and value type.
class IQdCondExpressionCol {
 public:
  virtual ~IQdCondExpressionCol() = default;
  virtual bool IQdCondExpressionCol_Load(const Variant& objQueryDefinition) = 0;
  virtual bool IQdCondExpressionCol_AddExternal(const Variant& objCondExpression) = 0;
  // Looks up by key rather than by position; Exists tests a key first.
  virtual Variant IQdCondExpressionCol_Item(int32_t lngKey) = 0;
  virtual int32_t IQdCondExpressionCol_Count() = 0;
  virtual void IQdCondExpressionCol_Remove(int32_t lngKey) = 0;
  virtual void IQdCondExpressionCol_RemoveAll() = 0;
  virtual Variant IQdCondExpressionCol_Items() = 0;
  virtual Variant IQdCondExpressionCol_Keys() = 0;
  // Moves the entry at lngKey to lngNewKey, and the view exposes it as a write-only property
  // taking one index argument.
  virtual void IQdCondExpressionCol_Key(int32_t lngKey, int32_t lngNewKey) = 0;
  virtual Variant GetFieldsOfType(int32_t lngFieldType) = 0;
  virtual Variant GetValuesOfType(int32_t lngValueType) = 0;
  virtual Variant GetParameterValues(const std::string& strSearchRegExp) = 0;
  // strLinkingAndOr is in/out.
  virtual void AppendExternalCol(const Variant& objCondExpressionCol, std::string& strLinkingAndOr) = 0;
  virtual int32_t IQdCondExpressionCol_GetMaxRow() = 0;
  // Conditions to match arrive unwrapped when called through the view, so a view and its object
  // are treated alike.
  virtual int32_t IQdCondExpressionCol_GetMatchID(const Variant& objCondExpressionToMatch) = 0;
  virtual bool IQdCondExpressionCol_Fill(const Variant& objExprDefinition) = 0;
  virtual bool Exists(int32_t lngKey) = 0;
};

}  // namespace qd
