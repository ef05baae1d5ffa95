// qdsql: the SQL of a saved query, and its rows, from the command line.
//
//   qdsql sql    PROJECT QUERY [options]                 the statement
//   qdsql run    PROJECT QUERY [--format ...] [options]  its rows
//   qdsql check  PROJECT [QUERY]                         what in the project cannot work
//   qdsql fields PROJECT                                 the field dictionary
//   qdsql macros PROJECT | --builtin                     the macros
//
// Exit status: 0 done, 1 bad input, 2 database error.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/project.h"
#include "platform/ado/field_value.h"
#include "platform/automation/error.h"
#include "platform/automation/ole_date.h"
#include "tools/qdsql/builtin_macros.h"
#include "tools/qdsql/input_error.h"
#include "tools/qdsql/listings.h"
#include "tools/qdsql/project_check.h"
#include "tools/qdsql/query_file.h"
#include "tools/qdsql/query_host.h"
#include "tools/qdsql/row_writer.h"

#ifndef QDSQL_VERSION
// Fallback when the build defines no version, so --version then prints "qdsql 0".
#define QDSQL_VERSION "0"
#endif

namespace qd::qdsql {
namespace {

// Printed by --help, and appended to the errors for a missing command, an unknown option, an
// unknown command and a wrong argument count.
constexpr const char* kUsage =
    "Usage:\n"
    "  qdsql sql    PROJECT QUERY [OPTIONS]        print the SQL statement of a query\n"
    "  qdsql run    PROJECT QUERY [OPTIONS]        run it on the executer data store\n"
    "  qdsql check  PROJECT [QUERY]                report what in the project (and query) cannot work\n"
    "  qdsql fields PROJECT                        list the project's fields\n"
    "  qdsql macros PROJECT                        list the project's macro table (writes nothing)\n"
    "  qdsql macros --builtin                      list the functions of the built-in macro script\n"
    "  qdsql --help | --version\n"
    "\n"
    "Options of sql and run:\n"
    "  --param ID=VALUE    the value of field ID's parameter (repeatable; wins over the query file)\n"
    "  --user NAME         the application user the macros see (instead of Application.User)\n"
    "  --now \"YYYY-MM-DD HH:MM:SS\"  the date and time the macros see (instead of the clock)\n"
    "  --strict            a warning while building the statement is an error (exit 1)\n"
    "  --verbose           also print the library's notes (they go to the application log)\n"
    "Options of run:\n"
    "  --format table|csv|json   how the rows are written (table is the default)\n"
    "  --show-sql                print the statement before the rows\n"
    "\n"
    "PROJECT is a project file (JSON: data stores, fields, Executer, Application),\n"
    "QUERY a query file (JSON: select, where or whereRecordset, orderBy, recordId,\n"
    "revisionHistory, parameters, options). See README.md.\n"
    "Exit status: 0 done, 1 bad input (or a warning under --strict), 2 database error.\n";

// The parsed command line after the command word; ParseOptions fills it and the commands in Run
// read it.
struct Options {
  // Every argument not starting with "--", plus "--" itself; a single-dash word such as -x lands
  // here too.
  std::vector<std::string> positional;
  RowFormat format = RowFormat::Table;
  bool showSql = false;
  bool strict = false;
  bool verbose = false;
  // ID and value pairs in command-line order; a repeated ID is kept twice and the later one wins,
  // since BuildStatement overwrites in turn.
  std::vector<std::pair<std::string, std::string>> parameters;
  std::optional<std::string> user;
  std::optional<std::string> now;
};

// Reads "--name value" and "--name=value" options; `allowRun` admits those of run.
Options ParseOptions(const std::vector<std::string>& args, bool allowRun) {
  Options options;
  // Starts at 1 because args[0] is the command word.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      options.positional.push_back(arg);
      continue;
    }
    std::string name = arg, value;
    bool hasValue = false;
    // Only the first '=' splits, so --param=5=open gives the name --param and the value 5=open.
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    // Takes the next argument as the value unless one came after '='; advancing i keeps that value
    // from being read as an option in turn.
    auto takeValue = [&](const char* what) {
      if (hasValue) return;
      if (i + 1 >= args.size()) throw InputError(name + " needs a value: " + what);
      value = args[++i];
    };
    // Flags take no inline value: --strict=1 matches no branch and is reported as an unknown
    // option.
    if (name == "--strict" && !hasValue) {
      options.strict = true;
    } else if (name == "--verbose" && !hasValue) {
      options.verbose = true;
    } else if (name == "--show-sql" && !hasValue && allowRun) {
      options.showSql = true;
    } else if (name == "--format" && allowRun) {
      takeValue("table, csv or json");
      if (!ParseRowFormat(value, options.format)) throw InputError("--format: unknown format \"" + value + "\"");
    } else if (name == "--param") {
      takeValue("ID=VALUE");
      size_t eq = value.find('=');
      std::string id = value.substr(0, eq);
      size_t used = 0;
      // std::stol must consume the whole ID. "12=open" gives id 12 with used 2 and is taken.
      // "12a=x" stops at used 2 of 3, and "=x" throws, leaving used 0; both are refused. Without
      // '=', the whole value is the id and eq is npos, which is also refused.
      try {
        std::stol(id, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (eq == std::string::npos || used == 0 || used != id.size())
        throw InputError("--param: expected ID=VALUE with a field ID, found \"" + value + "\"");
      // The ID is kept as typed and later matched as text against the query file's parameter IDs.
      options.parameters.emplace_back(id, value.substr(eq + 1));
    } else if (name == "--user") {
      takeValue("a user name");
      options.user = value;
    } else if (name == "--now") {
      takeValue("\"YYYY-MM-DD HH:MM:SS\"");
      double date = 0;
      if (!ado::parseIsoDateTime(value, date))
        throw InputError("--now: expected \"YYYY-MM-DD HH:MM:SS\" or \"YYYY-MM-DD\", found \"" + value + "\"");
      options.now = value;
      // The clock is replaced while parsing, so it is in place before any project is opened; the
      // lambda holds its own copy of the date.
      SetClockForTesting([date] { return date; });
    } else {
      throw InputError("unknown option \"" + arg + "\" for " + args[0] + "\n" + kUsage);
    }
  }
  return options;
}

// "Project file 'F'[, entry E]: message", a message of the project loader, as its
// entry and message; false for any other text. F ends at the first quote that the
// rest follows.
bool ReadLoaderMessage(std::string_view text, std::optional<std::string>& entry, std::string& message) {
  constexpr std::string_view start = "Project file '";
  if (!text.starts_with(start)) return false;
  // Each quote after the prefix is tried as the end of the file name. For "Project file
  // 'a'b.json', entry X: m", the first quote leaves "b.json', entry X: m", which fits neither
  // form, so the next quote is tried and gives entry X and message m.
  for (size_t quote = text.find('\'', start.size()); quote != std::string_view::npos;
       quote = text.find('\'', quote + 1)) {
    // Stops once the candidate file name would span a line break; the text is then not a loader
    // message.
    if (text.substr(start.size(), quote - start.size()).find_first_of("\r\n") != std::string_view::npos) break;
    std::string_view rest = text.substr(quote + 1);
    // colon >= 8 keeps the colon after the eight characters of ", entry "; the entry ends at the
    // first colon, which must be followed by a space.
    if (size_t colon = rest.find(':'); rest.starts_with(", entry ") && colon != std::string_view::npos && colon >= 8 &&
                                       rest.substr(colon, 2) == ": ") {
      entry = std::string(rest.substr(8, colon - 8));
      message = rest.substr(colon + 2);
      return true;
    }
    if (rest.starts_with(": ")) {
      entry.reset();
      message = rest.substr(2);
      return true;
    }
  }
  return false;
}

// The project, refused when the loader or the field check finds it cannot work.
Ref<CQdProject> OpenProject(const std::string& path) {
  Ref<CQdProject> project;
  try {
    project = CQdProject::Load(path);
  } catch (const AutomationError& e) {
    // The loader's "Project file 'F', entry E: message" in the tool's "F: E: message".
    const std::string& text = e.info().description;
    std::optional<std::string> entry;
    std::string message;
    // A recognised message becomes "PATH: ENTRY: message" or "PATH: message", with the path as
    // given on the command line.
    if (ReadLoaderMessage(text, entry, message)) throw InputError(path + ": " + (entry ? *entry + ": " : "") + message);
    if (text.rfind("Project file '", 0) == 0 && text.ends_with("' cannot be opened"))
      throw InputError(path + ": cannot open the file");
    // Any other text is prefixed with the path unless it already contains it.
    throw InputError(text.find(path) == std::string::npos ? path + ": " + text : text);
  }
  // Runs right after loading, so bad field settings stop every command before any store is opened.
  RequireSoundFields(*project, path);
  return project;
}

// The statement of a query with the command line's parameters; the warnings of
// the library go to stderr, and end the program under --strict.
std::string BuildStatement(QueryHost& host, QueryFile& query, const Options& options) {
  // Command-line parameters override the query file's: each one replaces every entry with the same
  // ID, and an ID the file lacks is appended.
  for (const auto& [id, value] : options.parameters) {
    bool replaced = false;
    for (auto& [knownId, knownValue] : query.parameters)
      if (knownId == id) knownValue = value, replaced = true;
    if (!replaced) query.parameters.emplace_back(id, value);
  }
  std::vector<std::string> warnings, notes;
  std::string sql = host.BuildSQL(query, warnings, notes);
  // Options that change nothing: a parameter no tag uses, a user the macros cannot find.
  for (const auto& [id, value] : options.parameters)
    if (!host.UsedParameters().count(id))
      warnings.push_back("--param " + id + "=" + value + ": no condition of " + query.path +
                         " holds a parameter of field " + id + "; the value is not used");
  if (options.user) {
    // An empty result means the user was found; otherwise the text says why not and becomes a
    // warning.
    std::string missing = host.FindUser(*options.user);
    if (!missing.empty())
      warnings.push_back("--user " + *options.user + ": " + missing + "; the current-user macros find no user");
  }
  // Join problems of the fields the built statement uses count as warnings too, and so they fail
  // --strict.
  std::vector<std::string> joins = CheckJoinPaths(*host.Project(), host.FieldSet(), query.path);
  warnings.insert(warnings.end(), joins.begin(), joins.end());
  if (options.verbose)
    for (const std::string& note : notes) std::cerr << "qdsql: note: " << note << "\n";
  for (const std::string& warning : warnings) std::cerr << "qdsql: warning: " << warning << "\n";
  // All warnings are printed first; with two, the error reads "2 warnings while building the
  // statement of q.json (--strict)" and the exit status is 1.
  if (options.strict && !warnings.empty())
    throw InputError(std::to_string(warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings") +
                     " while building the statement of " + query.path + " (--strict)");
  return sql;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) throw InputError(std::string("no command given\n") + kUsage);
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "qdsql " << QDSQL_VERSION << "\n";
    return kExitOk;
  }
  // Both bounds are inclusive; check, for instance, accepts one or two positional arguments.
  auto expectArguments = [&](const Options& options, size_t low, size_t high) {
    if (options.positional.size() < low || options.positional.size() > high)
      throw InputError("wrong number of arguments for " + command + "\n" + kUsage);
  };
  if (command == "sql" || command == "run") {
    Options options = ParseOptions(args, command == "run");
    expectArguments(options, 2, 2);
    Ref<CQdProject> project = OpenProject(options.positional[0]);
    QueryFile query = QueryFile::Load(options.positional[1]);
    QueryHost host(project, options.positional[0], options.user);
    std::string sql = BuildStatement(host, query, options);
    if (command == "sql" || options.showSql) std::cout << sql << "\n";
    if (command == "sql") return kExitOk;
    if (options.showSql) std::cout << "\n";
    // The statement is flushed before running, so it is on stdout even when the run then fails.
    std::cout.flush();
    Ref<ado::Recordset> rows = host.Run(sql, query.path);
    WriteRows(*rows, options.format, std::cout);
    return kExitOk;
  }
  if (command == "check") {
    Options options = ParseOptions(args, false);
    expectArguments(options, 1, 2);
    Ref<CQdProject> project = OpenProject(options.positional[0]);
    std::vector<std::string> problems = CheckProject(*project, options.positional[0]);
    if (options.positional.size() == 2) {
      QueryFile query = QueryFile::Load(options.positional[1]);
      // check asks the host to write nothing, unlike sql and run.
      QueryHost host(project, options.positional[0], options.user, /*writeNothing=*/true);
      std::vector<std::string> warnings, notes;
      try {
        host.BuildSQL(query, warnings, notes);
      } catch (const std::exception& e) {
        warnings.push_back(e.what());
      }
      problems.insert(problems.end(), warnings.begin(), warnings.end());
      std::vector<std::string> joins = CheckJoinPaths(*project, host.FieldSet(), query.path);
      problems.insert(problems.end(), joins.begin(), joins.end());
    }
    for (const std::string& problem : problems) std::cout << problem << "\n";
    if (problems.empty()) {
      std::cout << "no problems found\n";
      return kExitOk;
    }
    // Any problem, from the project or from the query, gives exit status 1.
    return kExitBadInput;
  }
  if (command == "fields") {
    Options options = ParseOptions(args, false);
    expectArguments(options, 1, 1);
    ListFields(*OpenProject(options.positional[0]), std::cout);
    return kExitOk;
  }
  if (command == "macros") {
    // --builtin counts only as the sole argument; with anything added it goes through
    // ParseOptions, which rejects --builtin as unknown.
    if (args.size() == 2 && args[1] == "--builtin") {
      ListBuiltinMacros(std::cout);
      return kExitOk;
    }
    Options options = ParseOptions(args, false);
    expectArguments(options, 1, 1);
    ListMacroTable(*OpenProject(options.positional[0]), std::cout);
    return kExitOk;
  }
  throw InputError("unknown command \"" + command + "\"\n" + kUsage);
}

}  // namespace
}  // namespace qd::qdsql

int main(int argc, char** argv) {
  using namespace qd::qdsql;
  // Rows are written through std::cout only.
  std::ios::sync_with_stdio(false);
  // argv[0] is dropped, so args[0] is the command word.
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    int status = Run(args);
    std::cout.flush();
    return status;
  } catch (const InputError& e) {
    // Each handler flushes stdout before writing to stderr, so partial output comes before the
    // error message.
    std::cout.flush();
    std::cerr << "qdsql: " << e.what() << "\n";
    return kExitBadInput;
  } catch (const DatabaseError& e) {
    std::cout.flush();
    std::cerr << "qdsql: " << e.what() << "\n";
    return kExitDatabaseError;
  } catch (const qd::AutomationError& e) {
    std::cout.flush();
    std::cerr << "qdsql: " << e.info().description << "\n";
    return kExitDatabaseError;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "qdsql: " << e.what() << "\n";
    return kExitDatabaseError;
  }
}
