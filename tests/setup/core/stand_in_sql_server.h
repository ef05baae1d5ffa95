/*
 * Fakes an SQL Server provider for tests. Register installs a connect callback that logs each
 * attempt's password, data source and catalog, refuses bad logins, and hands out Sessions that
 * share the one server object. Each Session records every statement, then throws a timeout or
 * syntax error as the timeouts and failing maps direct. Otherwise it returns an empty result, or a
 * one-column text cursor for the project catalogue query. Tests fill login, password, projects,
 * timeouts and failing before connecting, then read the recorded vectors.
 */
#pragma once
// A provider registered under "MSOLEDBSQL" for the tests: it accepts one login, records
// every statement it is given, answers the project catalogue query from a table, and fails
// or times out the statements the test names.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/provider.h"

namespace qd::testing {

class StandInSqlServer {
 public:
  struct Project {
    std::string name;
    int id;
    int templateId;
  };

  std::string login = "sspaufoplwvjfruqux";
  std::string password = "right-pw";
  std::vector<Project> projects;
  // Statement text -> times it still times out before it runs (-1: it always fails).
  std::map<std::string, int> timeouts;
  // Only the presence of a statement's text matters here, and it makes execute throw a syntax
  // error. It is checked after timeouts, so a statement in both maps times out first.
  std::map<std::string, bool> failing;

  // What reached the server, in order.
  std::vector<std::string> statements;
  std::vector<std::string> passwordsTried;
  std::vector<std::string> dataSources;
  std::vector<std::string> catalogs;

  // Registers the stand-in; the registration ends with the returned object.
  static std::shared_ptr<StandInSqlServer> Register() {
    auto server = std::make_shared<StandInSqlServer>();
    // The callback holds its own shared_ptr, so the server lives as long as the registration. Each
    // attempt is recorded before any check, so refused and unreachable logins show up in the
    // vectors too.
    ado::registerProvider(
        "MSOLEDBSQL",
        [server](const ado::ConnectionString& cs, const std::string& user,
                 const std::string& password) -> std::unique_ptr<ado::Session> {
          server->passwordsTried.push_back(password);
          server->dataSources.push_back(cs.getOr("Data Source", "?"));
          server->catalogs.push_back(cs.getOr("Initial Catalog", "?"));
          // This is checked before the credentials: an unreachable data source fails with a
          // connection error even when the login is right.
          if (cs.getOr("Data Source", "") == "unreachable")
            throw ado::ProviderError(ado::ProviderErrorKind::Connection, "Server not found", "Stand-in", "08001");
          if (user != server->login || password != server->password)
            throw ado::ProviderError(ado::ProviderErrorKind::LoginRefused, "Login failed for user '" + user + "'.",
                                     "Stand-in", "28000", 18456);
          return std::make_unique<Session>(server);
        });
    return server;
  }
  static void Unregister() { ado::registerProvider("MSOLEDBSQL", {}); }

 private:
  class Rows : public ado::Cursor {
   public:
    explicit Rows(std::vector<std::string> names) : names_(std::move(names)) {
      ado::ColumnInfo column;
      column.name = "tName";
      column.definedSize = 50;
      columns_.push_back(column);
    }
    const std::vector<ado::ColumnInfo>& columns() const override { return columns_; }
    // at_ starts at -1, so the first next() lands on row 0; with no names it returns false at
    // once.
    bool next() override { return ++at_ < static_cast<int>(names_.size()); }
    ado::CellKind kind(int) override { return ado::CellKind::Text; }
    int64_t integer(int) override { return 0; }
    double real(int) override { return 0; }
    std::string_view text(int) override { return names_[at_]; }

   private:
    std::vector<ado::ColumnInfo> columns_;
    std::vector<std::string> names_;
    int at_ = -1;
  };

  class Session : public ado::Session {
   public:
    explicit Session(std::shared_ptr<StandInSqlServer> server) : server_(std::move(server)) {}
    std::string providerName() const override { return "Stand-in"; }
    ado::ExecuteResult execute(const std::string& sql, int) override {
      server_->statements.push_back(sql);
      // A positive count drops by one per try, so 2 makes two runs time out and lets the third
      // proceed. A negative count never reaches 0, so that statement times out every time.
      if (auto t = server_->timeouts.find(sql); t != server_->timeouts.end() && t->second != 0) {
        if (t->second > 0) --t->second;
        throw ado::ProviderError(ado::ProviderErrorKind::Timeout, "Query timeout expired", "Stand-in", "HYT00");
      }
      if (server_->failing.count(sql))
        throw ado::ProviderError(ado::ProviderErrorKind::Syntax, "Incorrect syntax near '" + sql + "'.", "Stand-in",
                                 "42000", 102);
      ado::ExecuteResult result;
      const std::string query = "SELECT [tName] FROM [Licenses_mdb].[dbo].[tblProjects] WHERE [nTemplateID]=";
      // Only statements starting with the catalogue query get a cursor; any other statement
      // returns a default result without one.
      if (sql.rfind(query, 0) == 0) result.cursor = std::make_unique<Rows>(Catalogue(sql));
      return result;
    }

   private:
    // The projects made from the template the query names (its quotes doubled).
    std::vector<std::string> Catalogue(const std::string& sql) {
      const std::string open = "WHERE [tName]='";
      size_t at = sql.find(open) + open.size();
      std::string name;
      for (; at < sql.size(); ++at) {
        // A doubled quote is one literal quote in the name: 'O''Hara' yields O'Hara, and the next
        // lone quote ends the name.
        if (sql[at] == '\'' && sql.compare(at, 2, "''") == 0) {
          name += '\'';
          ++at;
        } else if (sql[at] == '\'') {
          break;
        } else {
          name += sql[at];
        }
      }
      std::vector<std::string> names;
      // Each project whose name matches acts as a template. Every project with that templateId and
      // a non-negative id is listed: template 7 lists projects 3 and 5 but skips one with id -1.
      // Several matching templates each add their own, so names can repeat.
      for (const Project& t : server_->projects) {
        if (t.name != name) continue;
        for (const Project& p : server_->projects)
          if (p.templateId == t.id && p.id >= 0) names.push_back(p.name);
      }
      return names;
    }

    std::shared_ptr<StandInSqlServer> server_;
  };
};

}  // namespace qd::testing
