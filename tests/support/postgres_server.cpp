/*
 * Brings up one throwaway PostgreSQL cluster per test program and drives the server's command-line
 * tools. Shared builds the server once through Create, which finds the newest installed bin
 * folder, picks the user (the caller, or nobody under root), makes a private folder with a
 * password file, runs initdb, appends socket-only settings to postgresql.conf and starts it with
 * pg_ctl. Every tool, psql included, runs through Run, which forks, may switch to the server's
 * user, and collects stdout and stderr through one pipe. The server lives in a static slot until
 * program exit, when the destructor stops it if it is running and removes the folder.
 */
#include "tests/support/postgres_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace qd::testing {

namespace {

// The bin folder of the newest server Debian installed (/usr/lib/postgresql/<version>/bin).
std::string ServerBinFolder() {
  // Errors of the listing and of exists go into ec, so a missing /usr/lib/postgresql gives an
  // empty list instead of an exception.
  std::error_code ec;
  std::vector<std::pair<int, std::string>> found;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    std::filesystem::path bin = entry.path() / "bin";
    // Only a version folder that has both initdb and pg_ctl counts.
    if (std::filesystem::exists(bin / "initdb", ec) && std::filesystem::exists(bin / "pg_ctl", ec))
      found.emplace_back(std::atoi(entry.path().filename().c_str()), bin.string());
  }
  // Pairs compare by the number first, so folder 16 wins over 15; atoi gives 0 for a name that is
  // not a number, which ranks it lowest, and equal numbers fall to the path text.
  if (found.empty()) return {};
  return std::max_element(found.begin(), found.end())->second;
}

// Runs the program with the arguments, as the user `uid` when `asOther`; the
// status and everything it wrote.
int Run(const std::vector<std::string>& argv, bool asOther, uid_t uid, gid_t gid, std::string* output,
        const std::string& password = {}) {
  // One pipe serves as both stdout and stderr of the child, so the text keeps the order in which
  // the tool wrote it.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  std::vector<char*> args;
  // execv wants mutable char pointers; they point into the caller's strings, which outlive the
  // exec because argv is held by the caller for the whole call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    // In the child, stdout and stderr both go to the write end; both pipe ends are then closed so
    // only the duplicates remain.
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // stdin comes from /dev/null, so a tool that asks for input reads end of file instead of the
    // test's own stdin.
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    // Groups go first, then the group, then the user: once setuid has run the process can no
    // longer change the others. 126 marks a failed switch or chdir, 127 a failed exec.
    if (asOther && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    // The password reaches psql only through the child's environment, never its arguments.
    if (!password.empty()) setenv("PGPASSWORD", password.c_str(), 1);
    // The server's folder, not the caller's, is where it may look around.
    if (chdir("/") != 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent closes its write end so that read returns 0 once every copy of it in the child has
  // closed.
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = text;
  // A child ended by a signal gives -1, like a failed pipe or fork.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A function-local static owns the server; its destruction at program exit runs ~PostgresServer,
// which stops and removes the cluster.
std::unique_ptr<PostgresServer>& SharedSlot() {
  static std::unique_ptr<PostgresServer> server;
  return server;
}

}  // namespace

// Only the exact text "true" makes PostgreSQL tests fail instead of skip; any other value, or
// none, lets them skip.
bool PostgresRequired() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

PostgresServer* PostgresServer::Shared(std::string* why) {
  // tried makes the start happen once per program; every later caller gets the same result,
  // nullptr with the same reason after a failure.
  static bool tried = false;
  static std::string reason;
  if (!tried) {
    tried = true;
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    // The server enters the slot only when Create succeeds; otherwise the unique_ptr destroys it,
    // which stops it only if started_ was set and removes whatever folder was made.
    if (server->Create(&reason)) SharedSlot() = std::move(server);
  }
  if (why) *why = reason;
  return SharedSlot().get();
}

bool PostgresServer::Create(std::string* why) {
  // An empty bin_ means no usable installation was found.
  bin_ = ServerBinFolder();
  if (bin_.empty()) {
    *why = "no initdb and pg_ctl under /usr/lib/postgresql/*/bin (scripts/install-deps installs postgresql)";
    return false;
  }
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (uid == 0) {
    // The server refuses root: it runs as nobody, in a folder nobody owns.
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
      *why = "running as root and there is no user nobody to run the server as";
      return false;
    }
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    // asOther_ makes Run switch to nobody for initdb, pg_ctl start and pg_ctl stop.
    asOther_ = true;
  }
  // owner_ keeps the uid so start and stop run pg_ctl as the same user.
  owner_ = uid;
  // mkdtemp replaces the XXXXXX in place, so the string must be writable; data() gives that since
  // C++17.
  std::string pattern = "/tmp/qdpg-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *why = "cannot create a temporary folder";
    return false;
  }
  folder_ = pattern;
  const std::string data = folder_ + "/data", pwfile = folder_ + "/pw";
  // The password file is written before the chown so that initdb, running as the server's user,
  // can read it; it holds the password and a newline.
  std::ofstream(pwfile) << password_ << "\n";
  // Under root the folder and password file go to nobody first; in every case the folder becomes
  // 0700, reachable only by its owner.
  if ((asOther_ && (chown(folder_.c_str(), uid, gid) != 0 || chown(pwfile.c_str(), uid, gid) != 0)) ||
      chmod(folder_.c_str(), 0700) != 0) {
    *why = "cannot give the temporary folder to the server's user";
    return false;
  }
  std::string output;
  // initdb sets user_ as superuser with password_ from the file, scram-sha-256 authentication,
  // UTF-8 with the C.UTF-8 locale, and skips syncing to disk.
  int rc = Run({bin_ + "/initdb", "-D", data, "-U", user_, "--pwfile=" + pwfile, "-A", "scram-sha-256", "-E", "UTF8",
                "--locale=C.UTF-8", "--no-sync", "--no-instructions"},
               asOther_, uid, gid, &output);
  if (rc != 0) {
    *why = "initdb failed: " + output;
    return false;
  }
  // Appended settings win over earlier ones: an empty listen_addresses opens no TCP port, the
  // socket goes into the folder, durability is off for speed, and 40 connections are allowed.
  std::ofstream(data + "/postgresql.conf", std::ios::app)
      << "listen_addresses = ''\nunix_socket_directories = '" << folder_
      << "'\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\nmax_connections = 40\n";
  if (!start()) {
    // pg_ctl -l wrote the server's messages to this log, which becomes the reason.
    std::ifstream log(folder_ + "/log");
    *why = "pg_ctl start failed:\n" + std::string(std::istreambuf_iterator<char>(log), {});
    return false;
  }
  return true;
}

bool PostgresServer::start() {
  // The group comes from the owner's passwd entry, falling back to the caller's effective group
  // when the uid has none.
  const passwd* owner = getpwuid(owner_);
  std::string output;
  // -w waits until the server accepts connections before pg_ctl returns; -s silences its progress
  // lines.
  int rc = Run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/log", "-w", "-s", "start"}, asOther_,
               owner_, owner ? owner->pw_gid : getegid(), &output);
  // started_ decides whether the destructor stops the server.
  started_ = rc == 0;
  return started_;
}

bool PostgresServer::stop() {
  const passwd* owner = getpwuid(owner_);
  std::string output;
  // Fast shutdown rolls back open transactions and ends client connections instead of waiting for
  // them.
  int rc = Run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "-s", "stop"}, asOther_, owner_,
               owner ? owner->pw_gid : getegid(), &output);
  // started_ stays true after a failed stop, so the destructor tries once more.
  if (rc == 0) started_ = false;
  return rc == 0;
}

PostgresServer::~PostgresServer() {
  if (started_) stop();
  std::error_code ec;
  // ec keeps remove_all from throwing out of the destructor.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string PostgresServer::connectionString(const std::string& database) const {
  // The port is fixed because the socket's file name in the folder carries it; with the folder
  // /tmp/qdpg-ab12cd and database "x" this gives "Provider=PostgreSQL;Data
  // Source=/tmp/qdpg-ab12cd;Port=5432;Initial Catalog=x;User ID=qdtest".
  return "Provider=PostgreSQL;Data Source=" + folder_ + ";Port=" + std::to_string(port()) +
         ";Initial Catalog=" + database + ";User ID=" + user_;
}

bool PostgresServer::psql(const std::string& sql, std::string* output, const std::string& database) const {
  std::string text;
  // -X skips any psqlrc, -q, -A and -t leave bare unaligned values with no header or row count,
  // and ON_ERROR_STOP turns an SQL error into a non-zero status; -h names the socket folder, and
  // psql runs as the caller with the password from PGPASSWORD.
  int rc = Run({bin_ + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", folder_, "-p",
                std::to_string(port()), "-U", user_, "-d", database, "-c", sql},
               false, 0, 0, &text, password_);
  if (output) *output = text;
  return rc == 0;
}

bool PostgresServer::psqlFile(const std::string& file, std::string* output, const std::string& database) const {
  std::string text;
  // Unlike psql, the file form keeps aligned output with headers: -A and -t are not given.
  int rc = Run({bin_ + "/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", folder_, "-p", std::to_string(port()), "-U",
                user_, "-d", database, "-f", file},
               false, 0, 0, &text, password_);
  if (output) *output = text;
  return rc == 0;
}

}  // namespace qd::testing
