// qdsql on the helpdesk example as a PostgreSQL project: the same rows as the
// SQLite project for every saved query, and check finds its tables.
#ifdef QDSQL_PROGRAM
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "postgres_fixture.h"

namespace qd::testing {
namespace {

namespace fs = std::filesystem;

// Wraps the text in single quotes for a POSIX shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and reaches qdsql as one argument.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Reads the file in binary mode so CRLF row ends stay as written; a file that cannot be opened
// gives an empty string.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PostgresHelpdeskTest : public CommonFixture {
 protected:
  // qdsql's status and standard output.
  std::pair<int, std::string> Qdsql(const std::vector<std::string>& args) {
    // The prefix folder is created before every run so QD_PREFIX always names an existing
    // directory.
    fs::create_directories(root_ / "prefix");
    std::string command = "QD_PREFIX=" + Quote((root_ / "prefix").string()) + " " + Quote(QDSQL_PROGRAM);
    for (const std::string& arg : args) command += " " + Quote(arg);
    // Both output files are overwritten by each call, and the returned text is standard output
    // followed by standard error, so comparing two runs also compares their error text.
    command += " >" + Quote((root_ / "out").string()) + " 2>" + Quote((root_ / "err").string());
    int raw = std::system(command.c_str());
    // A qdsql that did not exit normally, such as one killed by a signal, reports -1 instead of an
    // exit code.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(root_ / "out") + Slurp(root_ / "err")};
  }
};

TEST_F(PostgresHelpdeskTest, SavedQueriesGiveTheRowsOfTheSqliteProject) {
  QD_REQUIRE_POSTGRES(server);
  std::string out;
  // The database is dropped and created again so the load script always starts from an empty
  // database.
  ASSERT_TRUE(server->psql("DROP DATABASE IF EXISTS helpdesk", &out)) << out;
  ASSERT_TRUE(server->psql("CREATE DATABASE helpdesk", &out)) << out;
  ASSERT_TRUE(server->psqlFile(std::string(HELPDESK_SOURCE_DIR) + "/postgres/load.sql", &out, "helpdesk")) << out;
  std::string project = Slurp(fs::path(HELPDESK_SOURCE_DIR) / "helpdesk-postgres.json");
  // Each placeholder is replaced with the server's value, and the search resumes after the
  // inserted text, so a value that itself contains the placeholder is not replaced again.
  for (auto [from, to] : {std::pair<std::string, std::string>{"@PGHOST@", server->socketFolder()},
                          {"@PGPORT@", std::to_string(server->port())},
                          {"@PGUSER@", server->user()}})
    for (size_t at = project.find(from); at != std::string::npos; at = project.find(from, at + to.size()))
      project.replace(at, from.size(), to);
  const std::string pgProject = (root_ / "helpdesk-postgres.json").string();
  // The filled-in project goes to the test's own folder, leaving the source copy with its
  // placeholders.
  std::ofstream(pgProject) << project;
  // The password only in the environment qdsql inherits.
  setenv("PGPASSWORD", server->password().c_str(), 1);

  auto [checkStatus, checkOut] = Qdsql({"check", pgProject});
  EXPECT_EQ(checkStatus, 0) << checkOut;

  int compared = 0;
  // Every saved query runs on both projects with the same options; the fixed --now keeps
  // time-relative queries from depending on when the test runs.
  for (const auto& entry : fs::directory_iterator(fs::path(HELPDESK_SOURCE_DIR) / "queries")) {
    const std::string query = entry.path().string();
    const std::vector<std::string> options = {"--format", "csv", "--now", "2026-12-14 12:00:00"};
    std::vector<std::string> lite = {"run", std::string(HELPDESK_BUILD_DIR) + "/helpdesk.json", query};
    std::vector<std::string> pg = {"run", pgProject, query};
    lite.insert(lite.end(), options.begin(), options.end());
    pg.insert(pg.end(), options.begin(), options.end());
    auto [liteStatus, liteOut] = Qdsql(lite);
    auto [pgStatus, pgOut] = Qdsql(pg);
    EXPECT_EQ(liteStatus, 0) << query << "\n" << liteOut;
    EXPECT_EQ(pgStatus, 0) << query << "\n" << pgOut;
    EXPECT_EQ(pgOut, liteOut) << query;
    // The CSV output of each query must contain CRLF row ends.
    EXPECT_NE(liteOut.find("\r\n"), std::string::npos) << query;
    ++compared;
  }
  // At least five queries must be compared, so an empty or missing queries folder cannot pass.
  EXPECT_GE(compared, 5);
}

}  // namespace
}  // namespace qd::testing
#endif
