#include "qdsql10/com/register.h"

#include "host/utilities.h"
#include "platform/automation/create_object.h"
#include "platform/automation/error.h"
#include "platform/automation/text_compare.h"
#include "qdsql10/com/qd_brn_int.h"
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

// A late-bound view of an object through interface I: the member table lists
// the interface's members in slot order and forwards to the C++ interface.
template <class I>
class InterfaceView : public Object {
 public:
  InterfaceView(Ref<Object> target, I* interface, const ClassInfo* info)
      : target_(std::move(target)), interface_(interface), info_(info) {}
  const ClassInfo* Class() const override { return info_; }
  std::string_view TypeName() const override { return target_->TypeName(); }
  I& Interface() const { return *interface_; }
  const Ref<Object>& Target() const { return target_; }

 private:
  Ref<Object> target_;
  I* interface_;
  const ClassInfo* info_;
};

using EngineView = InterfaceView<IQdSQLEngine>;
using StatementView = InterfaceView<IQdSQLStatement>;
using WhereHelperView = InterfaceView<IQdSQLWhereHelper>;

const ClassInfo& EngineInterface() {
  static const ClassInfo info = ClassBuilder<EngineView>("IQdSQLEngine")
      .Method("GetMemoFields", [](EngineView& v) { return v.Interface().GetMemoFields(); })
      .Method("Initialize", [](EngineView& v, Args a) {
        v.Interface().Initialize(a[0], a[1], a[2], a.Opt(3, Variant::Missing()), a.Opt(4, Variant::Missing()));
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
      .Method("Copy", [](StatementView& v, Args a) {
        // A view handed back in is copied from the object behind it.
        Variant source = a[0];
        if (source.IsObject() && source.AsObject()) {
          if (auto* view = dynamic_cast<StatementView*>(source.AsObject())) source = Variant(view->Target());
        }
        return v.Interface().Copy(source);
      }, {1, 1})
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
  if (EqualsAsciiNoCase(interfaceName, "IQdSQLEngine")) return ViewOf<IQdSQLEngine>(object, EngineInterface());
  if (EqualsAsciiNoCase(interfaceName, "IQdSQLStatement")) return ViewOf<IQdSQLStatement>(object, StatementInterface());
  if (EqualsAsciiNoCase(interfaceName, "IQdSQLWhereHelper"))
    return ViewOf<IQdSQLWhereHelper>(object, WhereHelperInterface());
  RaiseError(err::InvalidProcedureCall, "QdSQL10", "Unknown interface " + std::string(interfaceName));
}

}  // namespace qd

extern "C" void QdSQL10_RegisterClasses() { qd::RegisterQdSQL10Classes(); }
