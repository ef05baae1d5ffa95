#include "qdsql10/com/register.h"

#include "base/text_compare.h"
#include "common/serializable.h"
#include "host/utilities.h"
#include "platform/automation/create_object.h"
#include "platform/automation/error.h"
#include "qdsql10/com/qd_brn_int.h"
#include "qdsql10/conditions/cond_interfaces.h"
#include "qdsql10/conditions/expression.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/parameter_solver.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/engine/sql_field.h"
#include "qdsql10/engine/sql_statement.h"
#include "qdsql10/engine/where_helper.h"
#include "qdsql10/macros/macro_collection.h"

namespace qd {

namespace {

template <class T>
void RegisterCreatable(std::string_view name) {
  RegisterClass(std::string("QdSQL10.") + std::string(name), [] { return Ref<Object>(new T); });
}

// Every view knows the object behind it, whatever the interface.
class ViewBase : public Object {
 public:
  explicit ViewBase(Ref<Object> target) : target_(std::move(target)) {}
  std::string_view TypeName() const override { return target_->TypeName(); }
  const Ref<Object>& Target() const { return target_; }

 private:
  Ref<Object> target_;
};

// A late-bound view of an object through interface I: the member table lists
// the interface's members in slot order and forwards to the C++ interface.
template <class I>
class InterfaceView : public ViewBase {
 public:
  InterfaceView(Ref<Object> target, I* interface, const ClassInfo* info)
      : ViewBase(std::move(target)), interface_(interface), info_(info) {}
  const ClassInfo* Class() const override { return info_; }
  I& Interface() const { return *interface_; }

 private:
  I* interface_;
  const ClassInfo* info_;
};

// An argument that is a view stands for the object behind it: the classes
// recognise their peers by their C++ type, never by a view's.
Variant Unwrapped(const Variant& value) {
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

const ClassInfo& EngineInterface() {
  static const ClassInfo info = ClassBuilder<EngineView>("IQdSQLEngine")
      .Method("GetMemoFields", [](EngineView& v) { return v.Interface().GetMemoFields(); })
      .Method("Initialize", [](EngineView& v, Args a) {
        v.Interface().Initialize(Unwrapped(a[0]), Unwrapped(a[1]), Unwrapped(a[2]),
                                 Unwrapped(a.Opt(3, Variant::Missing())), a.Opt(4, Variant::Missing()));
      }, {3, 5})
      .Build();
  return info;
}

const ClassInfo& StatementInterface() {
  static const ClassInfo info = ClassBuilder<StatementView>("IQdSQLStatement")
      .Property("SelectClause", [](StatementView& v) { return v.Interface().get_SelectClause(); },
                [](StatementView& v, const Variant& x) { v.Interface().put_SelectClause(ToText(x)); })
      .Property("OrderByClause", [](StatementView& v) { return v.Interface().get_OrderByClause(); },
                [](StatementView& v, const Variant& x) { v.Interface().put_OrderByClause(ToText(x)); })
      .Property("WhereClause", [](StatementView& v) { return v.Interface().get_WhereClause(); },
                [](StatementView& v, const Variant& x) { v.Interface().put_WhereClause(ToText(x)); })
      .Get("WhereDefinition", [](StatementView& v) { return v.Interface().get_WhereDefinition(); })
      .Property("FromClause", [](StatementView& v) { return v.Interface().get_FromClause(); },
                [](StatementView& v, const Variant& x) { v.Interface().put_FromClause(ToText(x)); })
      .Method("GetSQL", [](StatementView& v) { return v.Interface().GetSQL(); })
      .Method("Copy", [](StatementView& v, Args a) { return v.Interface().Copy(Unwrapped(a[0])); }, {1, 1})
      .Property("MemoFields", [](StatementView& v) { return v.Interface().get_MemoFields(); },
                [](StatementView& v, const Variant& x) { v.Interface().put_MemoFields(x); })
      .WithSet([](StatementView& v, const Variant& x) { v.Interface().put_MemoFields(x); })
      .Property("GroupClause", [](StatementView& v) { return v.Interface().get_GroupClause(); },
                [](StatementView& v, const Variant& x) { v.Interface().put_GroupClause(ToText(x)); })
      .Build();
  return info;
}

const ClassInfo& WhereHelperInterface() {
  static const ClassInfo info = ClassBuilder<WhereHelperView>("IQdSQLWhereHelper")
      .Method("FormatColumn", [](WhereHelperView& v, Args a) {
        return v.Interface().FormatColumn(ToText(a[0]), ToLong(a[1]), ToLong(a[2]));
      }, {3, 3})
      .Method("FormatValue", [](WhereHelperView& v, Args a) {
        return v.Interface().FormatValue(ToText(a[0]), ToLong(a[1]), ToLong(a[2]), a[3].ToBool());
      }, {4, 4})
      .Method("FormatCondition", [](WhereHelperView& v, Args a) {
        return v.Interface().FormatCondition(ToText(a[0]), ToText(a[1]), ToText(a[2]), ToLong(a[3]), ToLong(a[4]),
                                             a[5].ToBool());
      }, {6, 6})
      .Build();
  return info;
}

const ClassInfo& CondExpressionInterface() {
  using V = CondExpressionView;
  static const ClassInfo info = ClassBuilder<V>("IQdCondExpression")
      .Property("Field", [](V& v) { return v.Interface().get_Field(); },
                [](V& v, const Variant& x) { v.Interface().put_Field(ToText(x)); })
      .Property("Operator", [](V& v) { return v.Interface().get_Operator(); },
                [](V& v, const Variant& x) { v.Interface().put_Operator(ToText(x)); })
      .Property("Value", [](V& v) { return v.Interface().get_Value(); },
                [](V& v, const Variant& x) { v.Interface().put_Value(ToText(x)); })
      .Property("AndOr", [](V& v) { return v.Interface().get_AndOr(); },
                [](V& v, const Variant& x) { v.Interface().put_AndOr(ToText(x)); })
      .Property("PreAndOr", [](V& v) { return v.Interface().get_PreAndOr(); },
                [](V& v, const Variant& x) { v.Interface().put_PreAndOr(ToText(x)); })
      .Property("FieldType", [](V& v) { return v.Interface().get_FieldType(); },
                [](V& v, const Variant& x) { v.Interface().put_FieldType(ToLong(x)); })
      .Property("ValueType", [](V& v) { return v.Interface().get_ValueType(); },
                [](V& v, const Variant& x) { v.Interface().put_ValueType(ToLong(x)); })
      .Property("OperatorType", [](V& v) { return v.Interface().get_OperatorType(); },
                [](V& v, const Variant& x) { v.Interface().put_OperatorType(ToLong(x)); })
      .Property("Level", [](V& v) { return v.Interface().get_Level(); },
                [](V& v, const Variant& x) { v.Interface().put_Level(ToLong(x)); })
      .Property("Parent", [](V& v) { return v.Interface().get_Parent(); },
                [](V& v, const Variant& x) { v.Interface().put_Parent(ToLong(x)); })
      .Property("Child", [](V& v) { return v.Interface().get_Child(); },
                [](V& v, const Variant& x) { v.Interface().put_Child(ToLong(x)); })
      .Property("Brother", [](V& v) { return v.Interface().get_Brother(); },
                [](V& v, const Variant& x) { v.Interface().put_Brother(ToLong(x)); })
      .Property("Row", [](V& v) { return v.Interface().get_Row(); },
                [](V& v, const Variant& x) { v.Interface().put_Row(ToLong(x)); })
      .Property("FieldID", [](V& v) { return v.Interface().get_FieldID(); },
                [](V& v, const Variant& x) { v.Interface().put_FieldID(ToLong(x)); })
      .Method("Clone", [](V& v) { return Variant(v.Interface().IQdCondExpression_Clone()); })
      .Method("Copy", [](V& v, Args a) { return v.Interface().Copy(Unwrapped(a[0])); }, {1, 1})
      .Method("Fill", [](V& v, Args a) { return v.Interface().Fill(Unwrapped(a[0])); }, {1, 1})
      .Method("Load", [](V& v, Args a) { return v.Interface().Load(Unwrapped(a[0])); }, {1, 1})
      .Build();
  return info;
}

const ClassInfo& CondExpressionColInterface() {
  using V = CondExpressionColView;
  static const ClassInfo info = ClassBuilder<V>("IQdCondExpressionCol")
      .Method("Load", [](V& v, Args a) { return v.Interface().IQdCondExpressionCol_Load(Unwrapped(a[0])); }, {1, 1})
      .Method("AddExternal", [](V& v, Args a) {
        return v.Interface().IQdCondExpressionCol_AddExternal(Unwrapped(a[0]));
      }, {1, 1})
      .Get("Item", [](V& v, Args a) { return v.Interface().IQdCondExpressionCol_Item(ToLong(a[0])); }, {1, 1})
      .Get("Count", [](V& v) { return v.Interface().IQdCondExpressionCol_Count(); })
      .Method("Remove", [](V& v, Args a) { v.Interface().IQdCondExpressionCol_Remove(ToLong(a[0])); }, {1, 1})
      .Method("RemoveAll", [](V& v) { v.Interface().IQdCondExpressionCol_RemoveAll(); })
      .Method("Items", [](V& v) { return v.Interface().IQdCondExpressionCol_Items(); })
      .Method("Keys", [](V& v) { return v.Interface().IQdCondExpressionCol_Keys(); })
      .Put("Key", [](V& v, Args a, const Variant& x) {
        v.Interface().IQdCondExpressionCol_Key(ToLong(a[0]), ToLong(x));
      }, {1, 1})
      .Method("GetFieldsOfType", [](V& v, Args a) { return v.Interface().GetFieldsOfType(ToLong(a[0])); }, {1, 1})
      .Method("GetValuesOfType", [](V& v, Args a) { return v.Interface().GetValuesOfType(ToLong(a[0])); }, {1, 1})
      .Method("GetParameterValues", [](V& v, Args a) {
        return v.Interface().GetParameterValues(ToText(a[0]));
      }, {1, 1})
      .Method("AppendExternalCol", [](V& v, Args a) {
        // strLinkingAndOr is by reference: the caller reads back the connective.
        std::string linking = ToText(a[1]);
        v.Interface().AppendExternalCol(Unwrapped(a[0]), linking);
        a[1] = Variant(linking);
      }, {2, 2})
      .Method("GetMaxRow", [](V& v) { return v.Interface().IQdCondExpressionCol_GetMaxRow(); })
      .Method("GetMatchID", [](V& v, Args a) {
        return v.Interface().IQdCondExpressionCol_GetMatchID(Unwrapped(a[0]));
      }, {1, 1})
      .Method("Fill", [](V& v, Args a) { return v.Interface().IQdCondExpressionCol_Fill(Unwrapped(a[0])); }, {1, 1})
      .Method("Exists", [](V& v, Args a) { return v.Interface().Exists(ToLong(a[0])); }, {1, 1})
      .Build();
  return info;
}

const ClassInfo& SerializableInterface() {
  using V = SerializableView;
  static const ClassInfo info = ClassBuilder<V>("IQdSerializable")
      .Property("FieldDelimiter", [](V& v) { return v.Interface().get_FieldDelimiter(); },
                [](V& v, const Variant& x) { v.Interface().put_FieldDelimiter(ToText(x)); })
      .Property("SerialPersistentFields", [](V& v) { return v.Interface().get_SerialPersistentFields(); },
                [](V& v, const Variant& x) { v.Interface().put_SerialPersistentFields(x); })
      .WithSet([](V& v, const Variant& x) { v.Interface().put_SerialPersistentFields(x); })
      .Property("EncodeFields", [](V& v) { return v.Interface().get_EncodeFields(); },
                [](V& v, const Variant& x) { v.Interface().put_EncodeFields(x.ToBool()); })
      .Method("ToString", [](V& v) { return v.Interface().ToString(); })
      .Property("ChildrenFieldDelimiter", [](V& v) { return v.Interface().get_ChildrenFieldDelimiter(); },
                [](V& v, const Variant& x) { v.Interface().put_ChildrenFieldDelimiter(ToText(x)); })
      .Property("FormatMask", [](V& v) { return v.Interface().get_FormatMask(); },
                [](V& v, const Variant& x) { v.Interface().put_FormatMask(ToText(x)); })
      .Property("Replace", [](V& v) { return v.Interface().get_Replace(); },
                [](V& v, const Variant& x) { v.Interface().put_Replace(x); })
      .WithSet([](V& v, const Variant& x) { v.Interface().put_Replace(x); })
      .Build();
  return info;
}

const ClassInfo& ParameterSolverInterface() {
  using V = ParameterSolverView;
  static const ClassInfo info = ClassBuilder<V>("IQdParameterSolver")
      .Method("Extract", [](V& v, Args a) {
        return v.Interface().Extract(a[0], ToLong(a[1]), a.Has(2) ? ToText(a[2]) : std::string());
      }, {2, 3})
      .Method("Replace", [](V& v, Args a) {
        return v.Interface().Replace(a[0], Unwrapped(a[1]), ToLong(a[2]), a.Has(3) ? ToText(a[3]) : std::string());
      }, {3, 4})
      .Method("GetDefinition", [](V& v, Args a) { return v.Interface().GetDefinition(a[0], ToLong(a[1])); }, {2, 2})
      .Build();
  return info;
}

template <class I>
Ref<Object> ViewOf(const Ref<Object>& object, const ClassInfo& info) {
  I* interface = dynamic_cast<I*>(object.get());
  if (!interface) RaiseError(err::TypeMismatch);
  return Ref<Object>(new InterfaceView<I>(object, interface, &info));
}

}  // namespace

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

Ref<Object> QueryInterface(const Ref<Object>& object, std::string_view interfaceName) {
  if (!object) RaiseError(err::ObjectRequired);
  // As in COM, any interface of an object reaches all of its interfaces.
  Ref<Object> target = object;
  if (auto* view = dynamic_cast<ViewBase*>(object.get())) target = view->Target();
  struct Entry {
    std::string_view name;
    Ref<Object> (*make)(const Ref<Object>&);
  };
  static constexpr Entry kInterfaces[] = {
      {"IQdSQLEngine", [](const Ref<Object>& o) { return ViewOf<IQdSQLEngine>(o, EngineInterface()); }},
      {"IQdSQLStatement", [](const Ref<Object>& o) { return ViewOf<IQdSQLStatement>(o, StatementInterface()); }},
      {"IQdSQLWhereHelper",
       [](const Ref<Object>& o) { return ViewOf<IQdSQLWhereHelper>(o, WhereHelperInterface()); }},
      {"IQdCondExpression",
       [](const Ref<Object>& o) { return ViewOf<IQdCondExpression>(o, CondExpressionInterface()); }},
      {"IQdCondExpressionCol",
       [](const Ref<Object>& o) { return ViewOf<IQdCondExpressionCol>(o, CondExpressionColInterface()); }},
      {"IQdSerializable", [](const Ref<Object>& o) { return ViewOf<IQdSerializable>(o, SerializableInterface()); }},
      {"IQdParameterSolver",
       [](const Ref<Object>& o) { return ViewOf<IQdParameterSolver>(o, ParameterSolverInterface()); }},
  };
  for (const Entry& entry : kInterfaces)
    if (EqualsAsciiNoCase(interfaceName, entry.name)) return entry.make(target);
  RaiseError(err::InvalidProcedureCall, "QdSQL10", "Unknown interface " + std::string(interfaceName));
}

}  // namespace qd

extern "C" void QdSQL10_RegisterClasses() { qd::RegisterQdSQL10Classes(); }
