#pragma once
// CQdSQLStatement: the clauses of one SELECT statement and the statement text
// built from them.

#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "qdsql10/sql/qd_brn_int.h"

namespace qd {

class CQdSQLStatement : public Object, public IQdSQLStatement {
 public:
  CQdSQLStatement();
  ~CQdSQLStatement() override;
  const ClassInfo* Class() const override;

  // Default interface.
  const std::string& SelectClause() const noexcept { return select_; }
  void SelectClause(std::string value) { select_ = std::move(value); }
  const std::string& FromClause() const noexcept { return from_; }
  void FromClause(std::string value) { from_ = std::move(value); }
  const std::string& WhereClause() const noexcept { return where_; }
  // Trimmed, one leading "WHERE " removed; a failure is logged and swallowed.
  void WhereClause(const std::string& value);
  const std::string& OrderByClause() const noexcept { return orderBy_; }
  // One leading "ORDER " and then one "BY " removed, trimmed.
  void OrderByClause(const std::string& value);
  // The statement's condition collection, created empty on the first call.
  Ref<Object> WhereDefinition();
  // "SELECT " + select + CRLF + "FROM " + from [+ WHERE, GROUP BY, ORDER BY lines].
  std::string BuildSQL();

  int32_t InstanceNumber() const noexcept { return instance_; }

  // IQdSQLStatement
  void put_SelectClause(const std::string& value) override { SelectClause(value); }
  std::string get_SelectClause() override { return select_; }
  void put_OrderByClause(const std::string& value) override { OrderByClause(value); }
  std::string get_OrderByClause() override { return orderBy_; }
  void put_WhereClause(const std::string& value) override { WhereClause(value); }
  std::string get_WhereClause() override { return where_; }
  Variant get_WhereDefinition() override { return Variant(whereDefinition_); }
  void put_FromClause(const std::string& value) override { FromClause(value); }
  std::string get_FromClause() override { return from_; }
  std::string GetSQL() override { return BuildSQL(); }
  bool Copy(const Variant& objSourceSQLStatement) override;
  void put_MemoFields(const Variant& value) override { memoFields_ = value; }
  Variant get_MemoFields() override { return memoFields_; }
  void put_GroupClause(const std::string& value) override { group_ = value; }
  std::string get_GroupClause() override { return group_; }

 private:
  std::string select_, from_, where_, orderBy_, group_;
  Variant memoFields_;
  Ref<Object> whereDefinition_;
  int32_t instance_;
};

}  // namespace qd
