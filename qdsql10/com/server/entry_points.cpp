// The entry points of libqdsql10 as an in-process component
// (platform/automation/component.h): registration of its creatable classes in
// the machine's registry and their class objects. Compiled into the shared
// library only; programs that link the classes use RegisterQdSQL10Classes.
//
// The class identifiers are the library's own and never change: registered
// machines and saved references depend on them.

#include "qdsql10/com/server/qdsql10.h"

#include "platform/automation/component.h"
#include "qdsql10/conditions/expression.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/parameter_solver.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/macros/macro_collection.h"
#include "qdsql10/sql/sql_field.h"
#include "qdsql10/sql/sql_statement.h"
#include "qdsql10/sql/where_helper.h"

namespace qd {
namespace {

constexpr int kLibraryVersion = 1;

template <class T>
Ref<Object> New() {
  return Ref<Object>(new T);
}

constexpr ComponentClass kClasses[] = {
    {"QdSQL10.CQdSQLEngine", "{8C1B9DB0-E29E-4CC4-8BD4-5DC978C4C1A1}", &New<CQdSQLEngine>},
    {"QdSQL10.CQdSQLStatement", "{FA6405CA-A9E2-4EBE-A9D6-BA662BE00BFC}", &New<CQdSQLStatement>},
    {"QdSQL10.CQdSQLField", "{3B2CFF31-FF35-4C02-AB4A-C6289C9E06D5}", &New<CQdSQLField>},
    {"QdSQL10.CQdSQLFieldCol", "{E2D78481-DEAD-4BB0-9BDC-4E4C5FB14BF4}", &New<CQdSQLFieldCol>},
    {"QdSQL10.CQdOrderByExpression", "{65BFCF6B-4801-4B5A-8169-935289E7FD51}", &New<CQdOrderByExpression>},
    {"QdSQL10.CQdSQLWhereHelper", "{C3A7D58C-7BCE-4D48-99D2-4D7D6E1EF8AF}", &New<CQdSQLWhereHelper>},
    {"QdSQL10.CQdExpression", "{9EA5C846-D30B-44C3-AE31-5753B71138D2}", &New<CQdExpression>},
    {"QdSQL10.CQdExpressionCol", "{974B9504-96D3-46F6-A0DA-A6645C0B1E0A}", &New<CQdExpressionCol>},
    {"QdSQL10.CQdParameterSolver", "{6062D535-DFDD-4CCE-B879-ABA236112C37}", &New<CQdParameterSolver>},
    {"QdSQL10.CQdMacroCollection", "{C09CDB1F-C1D7-454E-BE4C-17F15A2FAA84}", &New<CQdMacroCollection>},
};

}  // namespace
}  // namespace qd

QD_COMPONENT_ENTRY_POINTS(qd::kClasses, qd::kLibraryVersion)
