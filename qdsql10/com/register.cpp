/*
 * Makes the query library's classes creatable by name and lets callers see any object through one
 * of seven QdBrnInt interfaces as a late-bound view. RegisterQdSQL10Classes adds one factory per
 * class under "QdSQL10." plus the class name. QueryInterface first replaces a view with the object
 * behind it. It then finds the interface by case-insensitive name, checks with dynamic_cast that
 * the object implements it, and wraps it in an InterfaceView whose member table is built once per
 * interface. Members such as Copy, Fill and Load pass their object argument through Unwrapped, so
 * the implementation receives the real peer and not its view.
 */
#include "qdsql10/com/register.h"

#include "base/text_compare.h"
#include "common/serializable.h"
#include "host/utilities.h"
#include "platform/automation/create_object.h"
#include "platform/automation/error.h"
#include "qdsql10/conditions/cond_interfaces.h"
#include "qdsql10/conditions/expression.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/parameter_solver.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/macros/macro_collection.h"
#include "qdsql10/sql/qd_brn_int.h"
#include "qdsql10/sql/sql_field.h"
#include "qdsql10/sql/sql_statement.h"
#include "qdsql10/sql/where_helper.h"

namespace qd {

namespace {

// Registers a factory for T under "QdSQL10." + name; T must be default-constructible and derive
// from Object.
template <class T>
void RegisterCreatable(std::string_view name) {
  // The factory is a captureless lambda, so each call to it creates a fresh T behind a new
  // reference.
  RegisterClass(std::string("QdSQL10.") + std::string(name), [] { return Ref<Object>(new T); });
}

// Every view knows the object behind it, whatever the interface.
class ViewBase : public Object {
 public:
  // The view holds a counted reference, so the target stays alive at least as long as any view of
  // it.
  explicit ViewBase(Ref<Object> target) : target_(std::move(target)) {}
  // A view reports the target's type name, not a name of its own, so a view of a CQdExpression
  // still answers TypeName with the expression's name.
  std::string_view TypeName() const override { return target_->TypeName(); }
  // Used by QueryInterface and Unwrapped to reach the real object from a view.
  const Ref<Object>& Target() const { return target_; }

 private:
  Ref<Object> target_;
};

// A late-bound view of an object through interface I: the member table lists
// the interface's members in slot order and forwards to the C++ interface.
template <class I>
class InterfaceView : public ViewBase {
 public:
  // interface must point into target (ViewOf obtains it by dynamic_cast on target), and info must
  // outlive the view; the function-local statics passed in satisfy that.
  InterfaceView(Ref<Object> target, I* interface, const ClassInfo* info)
      : ViewBase(std::move(target)), interface_(interface), info_(info) {}
  // Late binding goes through this table, so the view exposes only the interface's members and not
  // the target's default interface.
  const ClassInfo* Class() const override { return info_; }
  I& Interface() const { return *interface_; }

 private:
  // Raw pointer: it stays valid only because ViewBase keeps target alive.
  I* interface_;
  const ClassInfo* info_;
};

// An argument that is a view stands for the object behind it: the classes
// recognise their peers by their C++ type, never by a view's.
Variant Unwrapped(const Variant& value) {
  // Only object variants whose object is a view are replaced, so strings, numbers and plain
  // objects pass through unchanged.
  if (auto* view = value.IsObject() ? dynamic_cast<ViewBase*>(value.AsObject()) : nullptr)
    return Variant(view->Target());
  return value;
}

using EngineView = InterfaceView<IQdSQLEngine>;
using StatementView = InterfaceView<IQdSQLStatement>;
using WhereHelperView = InterfaceView<IQdSQLWhereHelper>;
using CondExpressionView = InterfaceView<IQdCondExpression>;
using CondExpressionColView = InterfaceView<IQdCondExpressionCol>;
using SerializableView = InterfaceView<IQdSerializable>;
using ParameterSolverView = InterfaceView<IQdParameterSolver>;

// Each of these functions builds its table on first call and hands out the same static instance
// afterwards, so view pointers to it never dangle.
const ClassInfo& EngineInterface() {
  static const ClassInfo info =
      ClassBuilder<EngineView, HostConversions>("IQdSQLEngine")
          .Method("GetMemoFields", &IQdSQLEngine::GetMemoFields)
          .Method("Initialize",
                  [](EngineView& v, Args a) {
                    // Accepts 3 to 5 arguments, and a missing fourth or fifth is passed as
                    // Missing. The first four are unwrapped, but the fifth is passed exactly as
                    // the caller gave it.
                    v.Interface().Initialize(Unwrapped(a[0]), Unwrapped(a[1]), Unwrapped(a[2]),
                                             Unwrapped(a.Opt(3, Variant::Missing())), a.Opt(4, Variant::Missing()));
                  },
                  {3, 5})
          .Build();
  return info;
}

const ClassInfo& StatementInterface() {
  using I = IQdSQLStatement;
  static const ClassInfo info =
      ClassBuilder<StatementView, HostConversions>("IQdSQLStatement")
          .Property("SelectClause", &I::get_SelectClause, &I::put_SelectClause)
          .Property("OrderByClause", &I::get_OrderByClause, &I::put_OrderByClause)
          .Property("WhereClause", &I::get_WhereClause, &I::put_WhereClause)
          .Get("WhereDefinition", &I::get_WhereDefinition)
          .Property("FromClause", &I::get_FromClause, &I::put_FromClause)
          .Method("GetSQL", &I::GetSQL)
          .Method("Copy", [](StatementView& v, Args a) { return v.Interface().Copy(Unwrapped(a[0])); }, {1, 1})
          .Property("MemoFields", &I::get_MemoFields, &I::put_MemoFields)
          .WithSet(&I::put_MemoFields)
          .Property("GroupClause", &I::get_GroupClause, &I::put_GroupClause)
          .Build();
  return info;
}

const ClassInfo& WhereHelperInterface() {
  using I = IQdSQLWhereHelper;
  static const ClassInfo info = ClassBuilder<WhereHelperView, HostConversions>("IQdSQLWhereHelper")
                                    .Method("FormatColumn", &I::FormatColumn)
                                    .Method("FormatValue", &I::FormatValue)
                                    .Method("FormatCondition", &I::FormatCondition)
                                    .Build();
  return info;
}

const ClassInfo& CondExpressionInterface() {
  using V = CondExpressionView;
  using I = IQdCondExpression;
  static const ClassInfo info =
      ClassBuilder<V, HostConversions>("IQdCondExpression")
          .Property("Field", &I::get_Field, &I::put_Field)
          .Property("Operator", &I::get_Operator, &I::put_Operator)
          .Property("Value", &I::get_Value, &I::put_Value)
          .Property("AndOr", &I::get_AndOr, &I::put_AndOr)
          .Property("PreAndOr", &I::get_PreAndOr, &I::put_PreAndOr)
          .Property("FieldType", &I::get_FieldType, &I::put_FieldType)
          .Property("ValueType", &I::get_ValueType, &I::put_ValueType)
          .Property("OperatorType", &I::get_OperatorType, &I::put_OperatorType)
          .Property("Level", &I::get_Level, &I::put_Level)
          .Property("Parent", &I::get_Parent, &I::put_Parent)
          .Property("Child", &I::get_Child, &I::put_Child)
          .Property("Brother", &I::get_Brother, &I::put_Brother)
          .Property("Row", &I::get_Row, &I::put_Row)
          .Property("FieldID", &I::get_FieldID, &I::put_FieldID)
          .Method("Clone", &I::IQdCondExpression_Clone)
          .Method("Copy", [](V& v, Args a) { return v.Interface().Copy(Unwrapped(a[0])); }, {1, 1})
          .Method("Fill", [](V& v, Args a) { return v.Interface().Fill(Unwrapped(a[0])); }, {1, 1})
          .Method("Load", [](V& v, Args a) { return v.Interface().Load(Unwrapped(a[0])); }, {1, 1})
          .Build();
  return info;
}

const ClassInfo& CondExpressionColInterface() {
  using V = CondExpressionColView;
  using I = IQdCondExpressionCol;
  static const ClassInfo info =
      ClassBuilder<V, HostConversions>("IQdCondExpressionCol")
          .Method("Load", [](V& v, Args a) { return v.Interface().IQdCondExpressionCol_Load(Unwrapped(a[0])); }, {1, 1})
          .Method("AddExternal",
                  [](V& v, Args a) { return v.Interface().IQdCondExpressionCol_AddExternal(Unwrapped(a[0])); }, {1, 1})
          .Get("Item", &I::IQdCondExpressionCol_Item)
          .Get("Count", &I::IQdCondExpressionCol_Count)
          .Method("Remove", &I::IQdCondExpressionCol_Remove)
          .Method("RemoveAll", &I::IQdCondExpressionCol_RemoveAll)
          .Method("Items", &I::IQdCondExpressionCol_Items)
          .Method("Keys", &I::IQdCondExpressionCol_Keys)
          .Put("Key", &I::IQdCondExpressionCol_Key, {1, 1})
          .Method("GetFieldsOfType", &I::GetFieldsOfType)
          .Method("GetValuesOfType", &I::GetValuesOfType)
          .Method("GetParameterValues", &I::GetParameterValues)
          .Method("AppendExternalCol",
                  [](V& v, Args a) {
                    // strLinkingAndOr is by reference: the caller reads back the connective.
                    std::string linking = ToText(a[1]);
                    // The implementation may rewrite linking, so the caller's text goes in as a
                    // copy and the result is read back.
                    v.Interface().AppendExternalCol(Unwrapped(a[0]), linking);
                    // Writes the connective back into the caller's second argument, which makes it
                    // an in/out argument for late-bound callers.
                    a[1] = Variant(linking);
                  },
                  {2, 2})
          .Method("GetMaxRow", &I::IQdCondExpressionCol_GetMaxRow)
          .Method("GetMatchID",
                  [](V& v, Args a) { return v.Interface().IQdCondExpressionCol_GetMatchID(Unwrapped(a[0])); }, {1, 1})
          .Method("Fill", [](V& v, Args a) { return v.Interface().IQdCondExpressionCol_Fill(Unwrapped(a[0])); }, {1, 1})
          .Method("Exists", &I::Exists)
          .Build();
  return info;
}

const ClassInfo& SerializableInterface() {
  using V = SerializableView;
  using I = IQdSerializable;
  static const ClassInfo info =
      ClassBuilder<V, HostConversions>("IQdSerializable")
          .Property("FieldDelimiter", &I::get_FieldDelimiter, &I::put_FieldDelimiter)
          .Property("SerialPersistentFields", &I::get_SerialPersistentFields, &I::put_SerialPersistentFields)
          .WithSet(&I::put_SerialPersistentFields)
          .Property("EncodeFields", &I::get_EncodeFields, &I::put_EncodeFields)
          .Method("ToString", &I::ToString)
          .Property("ChildrenFieldDelimiter", &I::get_ChildrenFieldDelimiter, &I::put_ChildrenFieldDelimiter)
          .Property("FormatMask", &I::get_FormatMask, &I::put_FormatMask)
          .Property("Replace", &I::get_Replace, &I::put_Replace)
          .WithSet(&I::put_Replace)
          .Build();
  return info;
}

const ClassInfo& ParameterSolverInterface() {
  using V = ParameterSolverView;
  static const ClassInfo info =
      ClassBuilder<V, HostConversions>("IQdParameterSolver")
          .Method("Extract",
                  [](V& v, Args a) {
                    // The first argument goes in unchanged. The optional third is converted to
                    // text or defaults to an empty string, so 2 or 3 arguments are accepted.
                    return v.Interface().Extract(a[0], ToLong(a[1]), a.Has(2) ? ToText(a[2]) : std::string());
                  },
                  {2, 3})
          .Method("Replace",
                  [](V& v, Args a) {
                    // Only the second argument is unwrapped. With three arguments the last text
                    // parameter is empty, and with four it is the fourth converted to text.
                    return v.Interface().Replace(a[0], Unwrapped(a[1]), ToLong(a[2]),
                                                 a.Has(3) ? ToText(a[3]) : std::string());
                  },
                  {3, 4})
          .Method("GetDefinition", &IQdParameterSolver::GetDefinition)
          .Build();
  return info;
}

// Builds the view of object through interface I, raising TypeMismatch when the object's C++ type
// does not implement I.
template <class I>
Ref<Object> ViewOf(const Ref<Object>& object, const ClassInfo& info) {
  I* interface = dynamic_cast<I*>(object.get());
  if (!interface) RaiseError(err::TypeMismatch);
  return Ref<Object>(new InterfaceView<I>(object, interface, &info));
}

}  // namespace

// Each call registers the same ten names again with fresh factories.
void RegisterQdSQL10Classes() {
  RegisterCreatable<CQdSQLEngine>("CQdSQLEngine");
  RegisterCreatable<CQdSQLStatement>("CQdSQLStatement");
  RegisterCreatable<CQdSQLField>("CQdSQLField");
  RegisterCreatable<CQdSQLFieldCol>("CQdSQLFieldCol");
  RegisterCreatable<CQdOrderByExpression>("CQdOrderByExpression");
  RegisterCreatable<CQdSQLWhereHelper>("CQdSQLWhereHelper");
  RegisterCreatable<CQdExpression>("CQdExpression");
  RegisterCreatable<CQdExpressionCol>("CQdExpressionCol");
  RegisterCreatable<CQdParameterSolver>("CQdParameterSolver");
  RegisterCreatable<CQdMacroCollection>("CQdMacroCollection");
}

// For example, a view asked for "iqdsqlstatement" is replaced by its target, which is then cast to
// IQdSQLStatement; an engine object without that interface raises TypeMismatch.
Ref<Object> QueryInterface(const Ref<Object>& object, std::string_view interfaceName) {
  // A null reference (Nothing) is rejected before any cast.
  if (!object) RaiseError(err::ObjectRequired);
  // As in COM, any interface of an object reaches all of its interfaces.
  Ref<Object> target = object;
  // Unwrapping first keeps views one level deep and lets any interface of an object reach every
  // other interface it implements.
  if (auto* view = dynamic_cast<ViewBase*>(object.get())) target = view->Target();
  struct Entry {
    std::string_view name;
    Ref<Object> (*make)(const Ref<Object>&);
  };
  // Captureless lambdas convert to plain function pointers, which lets the table be constexpr with
  // no per-call setup.
  static constexpr Entry kInterfaces[] = {
      {"IQdSQLEngine", [](const Ref<Object>& o) { return ViewOf<IQdSQLEngine>(o, EngineInterface()); }},
      {"IQdSQLStatement", [](const Ref<Object>& o) { return ViewOf<IQdSQLStatement>(o, StatementInterface()); }},
      {"IQdSQLWhereHelper", [](const Ref<Object>& o) { return ViewOf<IQdSQLWhereHelper>(o, WhereHelperInterface()); }},
      {"IQdCondExpression",
       [](const Ref<Object>& o) { return ViewOf<IQdCondExpression>(o, CondExpressionInterface()); }},
      {"IQdCondExpressionCol",
       [](const Ref<Object>& o) { return ViewOf<IQdCondExpressionCol>(o, CondExpressionColInterface()); }},
      {"IQdSerializable", [](const Ref<Object>& o) { return ViewOf<IQdSerializable>(o, SerializableInterface()); }},
      {"IQdParameterSolver",
       [](const Ref<Object>& o) { return ViewOf<IQdParameterSolver>(o, ParameterSolverInterface()); }},
  };
  // Names compare ignoring ASCII case, and the first match wins.
  for (const Entry& entry : kInterfaces)
    if (EqualsAsciiNoCase(interfaceName, entry.name)) return entry.make(target);
  // Reached only when no entry matches, and the error text carries the unknown name.
  RaiseError(err::InvalidProcedureCall, "QdSQL10", "Unknown interface " + std::string(interfaceName));
}

}  // namespace qd

// C linkage keeps this symbol unmangled so a loader can look it up by name.
extern "C" void QdSQL10_RegisterClasses() { qd::RegisterQdSQL10Classes(); }
