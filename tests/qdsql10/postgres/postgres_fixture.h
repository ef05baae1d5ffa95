#pragma once
// The same helpdesk-like data in a PostgreSQL project (schemas Dat, Users, Def
// of the throwaway server's database) and in a SQLite project (three files,
// text columns without case as SQL Server's default collation compares them),
// with one field list for both.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/project.h"
#include "platform/ado/recordset.h"
#include "qdsql10/engine/sql_engine.h"
#include "tests/support/common_fixture.h"
#include "tests/support/postgres_server.h"

namespace qd::testing {

struct Cond {
  int32_t field;
  std::string op;
  std::string value;
  std::string andOr = "";
  int32_t level = 0;
  int32_t child = 0;
  int32_t valueType = 0;
};

// A query-definition recordset with one row per condition, in the given order.
Ref<ado::Recordset> QueryDefinition(const std::vector<Cond>& conditions);

class PostgresFixture : public CommonFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The IDs of the records (tblDts.nID, ascending, comma-separated) the
  // conditions select on each project.
  std::string PostgresIds(const std::vector<Cond>& conditions, bool byValue = false);
  std::string SqliteIds(const std::vector<Cond>& conditions, bool byValue = false);
  std::string lastSql_;

  PostgresServer* server_ = nullptr;
  Ref<CQdProject> pg_, lite_;
};

}  // namespace qd::testing
