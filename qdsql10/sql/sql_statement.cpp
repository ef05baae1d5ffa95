/*
 * Holds the clauses of one SELECT statement and assembles them into SQL text. The WHERE and ORDER
 * BY setters store the clause without its leading keyword, so that BuildSQL can add the keyword
 * back exactly once. BuildSQL writes the clauses that are not empty, in the order SELECT, FROM,
 * WHERE, GROUP BY, ORDER BY, each on its own CRLF line. Copy takes the FROM, SELECT, WHERE and
 * ORDER BY clauses from another IQdSQLStatement through the same setters. WhereDefinition creates
 * its expression collection on the first read.
 */
#include "qdsql10/sql/sql_statement.h"

#include "common/class_id_generator.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "host/utilities.h"
#include "platform/automation/create_object.h"

namespace qd {

namespace {
constexpr std::string_view kClass = "CQdSQLStatement";
constexpr const char* kCRLF = "\r\n";
}  // namespace

CQdSQLStatement::CQdSQLStatement() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdSQLStatement::~CQdSQLStatement() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

void CQdSQLStatement::WhereClause(const std::string& value) {
  Report report(kClass, "WhereClause (Let)", &SharedApplicationLogger());
  // A failure is reported and then ignored, leaving the previous where_ in place; "WHERE x = 1" is
  // stored as "x = 1".
  GuardOr(report, 0, [&] { where_ = QdStrMan_StripLeading(value, "WHERE "); });
}

void CQdSQLStatement::OrderByClause(const std::string& value) {
  // ORDER and BY are removed in two steps, so "ORDER BY x" is stored as "x" and so is "BY x".
  std::string rest = QdStrMan_StripLeading(value, "ORDER ");
  rest = QdStrMan_StripLeading(rest, "BY ");
  orderBy_ = QdStrMan_Trim(rest);
}

Ref<Object> CQdSQLStatement::WhereDefinition() {
  // The collection is created on the first call; later calls return the same object.
  if (!whereDefinition_) whereDefinition_ = CreateObject("QdSQL10.CQdExpressionCol");
  return whereDefinition_;
}

std::string CQdSQLStatement::BuildSQL() {
  Report report(kClass, "GetSQL", &SharedApplicationLogger());
  return Guard(report, [&] {
    // The "*" is written back into select_, so SelectClause reads "*" after a build.
    if (QdStrMan_Trim(select_).empty()) select_ = "*";
    std::string sql = "SELECT " + select_ + kCRLF + "FROM " + from_;
    // FROM is always written, even when from_ is empty; the other clauses are added only when they
    // are not blank.
    if (!QdStrMan_Trim(where_).empty()) sql += kCRLF + ("WHERE " + where_);
    if (!QdStrMan_Trim(group_).empty()) sql += kCRLF + ("GROUP BY " + group_);
    if (!QdStrMan_Trim(orderBy_).empty()) sql += kCRLF + ("ORDER BY " + orderBy_);
    Trace(std::string(kClass) + ".GetSQL SELECT:" + select_);
    Trace(std::string(kClass) + ".GetSQL FROM:" + from_);
    Trace(std::string(kClass) + ".GetSQL WHERE:" + where_);
    Trace(std::string(kClass) + ".GetSQL ORDER BY:" + orderBy_);
    return sql;
  });
}

bool CQdSQLStatement::Copy(const Variant& objSourceSQLStatement) {
  Report report(kClass, "Copy", &SharedApplicationLogger());
  report.LineLabel(" @Line#");
  return GuardOr(report, false, [&] {
    report.At(10);
    Ref<Object> object = objSourceSQLStatement.ToObject();
    // A source that is Nothing, or not an object, leaves the statement unchanged and counts as
    // success.
    if (!object) return true;
    report.At(20);
    auto* source = dynamic_cast<IQdSQLStatement*>(object.get());
    // The type mismatch is caught by GuardOr, so Copy returns false.
    if (!source) RaiseError(err::TypeMismatch);
    report.At(30);
    // Each clause goes through its own setter, so the copied clause loses its keyword just as a
    // directly set one does.
    FromClause(source->get_FromClause());
    report.At(40);
    SelectClause(source->get_SelectClause());
    report.At(50);
    WhereClause(source->get_WhereClause());
    report.At(60);
    OrderByClause(source->get_OrderByClause());
    return true;
  });
}

const ClassInfo* CQdSQLStatement::Class() const {
  // Built once on first use; the late-bound name GetSQL runs BuildSQL.
  static const ClassInfo info =
      ClassBuilder<CQdSQLStatement, HostConversions>("CQdSQLStatement")
          .Property("SelectClause", Getter(&CQdSQLStatement::SelectClause), Setter(&CQdSQLStatement::SelectClause))
          .Property("OrderByClause", Getter(&CQdSQLStatement::OrderByClause), Setter(&CQdSQLStatement::OrderByClause))
          .Property("WhereClause", Getter(&CQdSQLStatement::WhereClause), Setter(&CQdSQLStatement::WhereClause))
          .Property("FromClause", Getter(&CQdSQLStatement::FromClause), Setter(&CQdSQLStatement::FromClause))
          .Get("WhereDefinition", &CQdSQLStatement::WhereDefinition)
          .Method("GetSQL", &CQdSQLStatement::BuildSQL)
          .Get("InstanceNumber", &CQdSQLStatement::InstanceNumber)
          .Build();
  return &info;
}

}  // namespace qd
