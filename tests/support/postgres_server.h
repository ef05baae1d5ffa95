// A throwaway PostgreSQL cluster for the tests: initdb in a fresh temporary
// folder, started with pg_ctl, reachable only through a Unix socket in that
// folder (no TCP port), stopped and removed when the program ends. The server
// refuses to run as root, so under root the folder belongs to, and the server
// runs as, the user "nobody".
#pragma once

#include <string>

namespace qd::testing {

class PostgresServer {
 public:
  // The cluster of this test program, started on first use; nullptr when it
  // cannot start, with the reason in `why`.
  static PostgresServer* Shared(std::string* why);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // The folder of the socket (the host a client names).
  const std::string& socketFolder() const { return folder_; }
  int port() const { return 5432; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // "Provider=PostgreSQL;Data Source=<folder>;Port=5432;Initial Catalog=<db>;User ID=<user>".
  std::string connectionString(const std::string& database = "postgres") const;
  // Runs one statement through psql as the superuser; false (and the output in
  // `output`) when psql fails.
  bool psql(const std::string& sql, std::string* output = nullptr, const std::string& database = "postgres") const;
  // Runs the statements of a file through psql as the superuser.
  bool psqlFile(const std::string& file, std::string* output, const std::string& database) const;
  // Path of a program of the server's bin folder (psql, pg_ctl).
  std::string program(const std::string& name) const { return bin_ + "/" + name; }
  // Stops the server (fast shutdown) while clients may still be connected.
  bool stop();
  bool start();

 private:
  PostgresServer() = default;
  bool Create(std::string* why);

  std::string folder_, bin_, user_ = "qdtest", password_ = "qd-test-pw";
  bool started_ = false;
  unsigned owner_ = 0;
  bool asOther_ = false;
};

// Whether a PostgreSQL test must fail instead of skipping when the server cannot start.
bool PostgresRequired();

}  // namespace qd::testing

// Skips the test (or, under CI=true, fails it) when the shared server cannot start.
#define QD_REQUIRE_POSTGRES(server)                                                              \
  std::string qdPostgresWhy;                                                                     \
  ::qd::testing::PostgresServer* server = ::qd::testing::PostgresServer::Shared(&qdPostgresWhy); \
  if (!server) {                                                                                 \
    if (::qd::testing::PostgresRequired()) FAIL() << "PostgreSQL server: " << qdPostgresWhy;     \
    GTEST_SKIP() << "PostgreSQL server not available: " << qdPostgresWhy;                        \
  }
