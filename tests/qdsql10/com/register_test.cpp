/*
 * Checks what RegisterQdSQL10Classes sets up. Ten classes become creatable under the QdSQL10
 * prefix, and each reports its bare class name as TypeName, while CQdJoinedTable stays
 * unregistered. The statement, where-helper and engine interfaces reached through QueryInterface
 * have fixed member ids and work on the object behind them.
 */
#include "qdsql10/com/register.h"
#include "platform/automation/create_object.h"
#include "tests/support/common_fixture.h"

namespace qd::testing {
namespace {

class RegisterTest : public CommonFixture {};

TEST_F(RegisterTest, CreatableClassesAndInterfaceSlots) {
  RegisterQdSQL10Classes();
  for (const char* name :
       {"CQdSQLEngine", "CQdSQLStatement", "CQdSQLField", "CQdSQLFieldCol", "CQdOrderByExpression", "CQdSQLWhereHelper",
        "CQdExpression", "CQdExpressionCol", "CQdParameterSolver", "CQdMacroCollection"})
    EXPECT_EQ(CreateObject(std::string("QdSQL10.") + name)->TypeName(), name);
  EXPECT_FALSE(IsClassRegistered("QdSQL10.CQdJoinedTable"));

  // The progId is written in lower case here and still resolves, so creation matches names without
  // regard to case.
  Ref<Object> statement = CreateObject("qdsql10.cqdsqlstatement");
  statement->Let("FromClause", Variant("[T]"));
  Ref<Object> face = QueryInterface(statement, "IQdSQLStatement");
  EXPECT_EQ(face->GetMemberId("SelectClause"), 1);
  EXPECT_EQ(face->GetMemberId("GroupClause"), 9);
  face->Let("GroupClause", Variant("[T].[G]"));
  // Only FromClause and GroupClause are set, so the select list falls back to "*", and the clauses
  // come out joined by CRLF.
  EXPECT_EQ(face->Call("GetSQL").ToString(), "SELECT *\r\nFROM [T]\r\nGROUP BY [T].[G]");
  // An unset WhereDefinition reads back as Nothing, not as an empty value.
  EXPECT_TRUE(face->Get("WhereDefinition").IsNothing());

  Ref<Object> helper = QueryInterface(CreateObject("QdSQL10.CQdSQLWhereHelper"), "IQdSQLWhereHelper");
  // With these arguments FormatValue doubles the embedded quote and puts an N before the quoted
  // text.
  EXPECT_EQ(helper->Call("FormatValue", {Variant("O'B"), Variant(10), Variant(2), Variant(true)}).ToString(),
            "N'O''B'");
  Ref<Object> engine = QueryInterface(CreateObject("QdSQL10.CQdSQLEngine"), "IQdSQLEngine");
  EXPECT_EQ(engine->GetMemberId("GetMemoFields"), 1);
  EXPECT_EQ(engine->GetMemberId("Initialize"), 2);
  // A statement does not implement the engine interface, so the query fails with an
  // AutomationError rather than returning a view.
  EXPECT_THROW(QueryInterface(statement, "IQdSQLEngine"), AutomationError);
}

}  // namespace
}  // namespace qd::testing
