// qdsql: the SQL of a saved query, and its rows, from the command line.
//
//   qdsql sql    PROJECT QUERY                         the statement
//   qdsql run    PROJECT QUERY [--format table|csv|json] its rows
//   qdsql fields PROJECT                               the field dictionary
//   qdsql macros PROJECT                               the macros
//
// Exit status: 0 done, 1 bad input, 2 database error.
#include <iostream>
#include <string>
#include <vector>

#include "host/project.h"
#include "platform/automation/error.h"
#include "tools/qdsql/input_error.h"
#include "tools/qdsql/listings.h"
#include "tools/qdsql/query_file.h"
#include "tools/qdsql/query_host.h"
#include "tools/qdsql/row_writer.h"

namespace qd::qdsql {
namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  qdsql sql    PROJECT QUERY                           print the SQL statement of a query\n"
    "  qdsql run    PROJECT QUERY [--format table|csv|json] run it on the executer data store\n"
    "  qdsql fields PROJECT                                 list the project's fields\n"
    "  qdsql macros PROJECT                                 list the project's macros\n"
    "  qdsql --help                                         show this text\n"
    "\n"
    "PROJECT is a project file (JSON: data stores, fields, Executer, Application),\n"
    "QUERY a query file (JSON: select, where or whereRecordset, orderBy, recordId,\n"
    "revisionHistory, parameters, options). See README.md.\n"
    "Exit status: 0 done, 1 bad input, 2 database error.\n";

Ref<CQdProject> OpenProject(const std::string& path) {
  try {
    return CQdProject::Load(path);
  } catch (const AutomationError& e) {
    const std::string& text = e.info().description;
    throw InputError(text.find(path) == std::string::npos ? path + ": " + text : text);
  }
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) throw InputError(std::string("no command given\n") + kUsage);
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  auto expectArguments = [&](size_t count) {
    if (args.size() != count) throw InputError("wrong number of arguments for " + command + "\n" + kUsage);
  };
  if (command == "sql") {
    expectArguments(3);
    Ref<CQdProject> project = OpenProject(args[1]);
    QueryFile query = QueryFile::Load(args[2]);
    QueryHost host(project, args[1]);
    std::cout << host.BuildSQL(query) << "\n";
    return kExitOk;
  }
  if (command == "run") {
    RowFormat format = RowFormat::Table;
    std::vector<std::string> positional;
    for (size_t i = 1; i < args.size(); ++i) {
      std::string value;
      if (args[i] == "--format") {
        if (i + 1 >= args.size()) throw InputError("--format needs a value: table, csv or json");
        value = args[++i];
      } else if (args[i].rfind("--format=", 0) == 0) {
        value = args[i].substr(9);
      } else {
        positional.push_back(args[i]);
        continue;
      }
      if (!ParseRowFormat(value, format)) throw InputError("--format: unknown format \"" + value + "\"");
    }
    if (positional.size() != 2) throw InputError("wrong number of arguments for run\n" + std::string(kUsage));
    Ref<CQdProject> project = OpenProject(positional[0]);
    QueryFile query = QueryFile::Load(positional[1]);
    QueryHost host(project, positional[0]);
    Ref<ado::Recordset> rows = host.Run(host.BuildSQL(query));
    WriteRows(*rows, format, std::cout);
    return kExitOk;
  }
  if (command == "fields") {
    expectArguments(2);
    ListFields(*OpenProject(args[1]), std::cout);
    return kExitOk;
  }
  if (command == "macros") {
    expectArguments(2);
    Ref<CQdProject> project = OpenProject(args[1]);
    QueryHost host(project, args[1]);
    ListMacros(host.Macros(), std::cout);
    return kExitOk;
  }
  throw InputError("unknown command \"" + command + "\"\n" + kUsage);
}

}  // namespace
}  // namespace qd::qdsql

int main(int argc, char** argv) {
  using namespace qd::qdsql;
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    int status = Run(args);
    std::cout.flush();
    return status;
  } catch (const InputError& e) {
    std::cerr << "qdsql: " << e.what() << "\n";
    return kExitBadInput;
  } catch (const DatabaseError& e) {
    std::cerr << "qdsql: " << e.what() << "\n";
    return kExitDatabaseError;
  } catch (const qd::AutomationError& e) {
    std::cerr << "qdsql: " << e.info().source << ": " << e.info().description << "\n";
    return kExitDatabaseError;
  } catch (const std::exception& e) {
    std::cerr << "qdsql: " << e.what() << "\n";
    return kExitDatabaseError;
  }
}
