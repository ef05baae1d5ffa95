#include "tools/qdsql/query_host.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "base/text.h"
#include "base/text_compare.h"
#include "host/components/application.h"
#include "host/utilities.h"
#include "platform/ado/connection.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "platform/os/application_log.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/expression_col.h"
#include "qdsql10/conditions/parameter_solver.h"
#include "qdsql10/engine/order_by_expression.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/macros/macro.h"
#include "qdsql10/macros/macro_collection.h"
#include "qdsql10/sql/sql_statement.h"
#include "tools/qdsql/input_error.h"
#include "tools/qdsql/macro_setup.h"
#include "tools/qdsql/sqlite_attach.h"

namespace qd::qdsql {

namespace {

Variant IdArray(const std::vector<int32_t>& ids) {
  std::vector<Variant> items(ids.begin(), ids.end());
  return Variant(SafeArray::FromVector(std::move(items)));
}

void AppendUnique(std::vector<int32_t>& ids, int32_t id) {
  for (int32_t known : ids)
    if (known == id) return;
  ids.push_back(id);
}

std::string DescribeStore(const CQdDataStore& store) {
  return "data store " + std::to_string(store.DSType) + " (" + store.DatabaseName + ")";
}

// Replaces the field-value parameter tags of every condition value by the
// values the query gives; a tag without a value is bad input. `used` receives
// the field IDs of the tags.
void FillParameters(CQdExpressionCol& conditions, const QueryFile& query, std::set<std::string>& used) {
  auto values = MakeRef<scripting::Dictionary>();
  for (const auto& [id, value] : query.parameters) values->Add(Variant(id), Variant(value));
  CQdParameterSolver solver;
  for (const Ref<CQdExpression>& e : conditions.Ordered()) {
    if (!e) continue;
    Variant found = solver.Extract(Variant(e->Value), kParameterTypeFieldValue);
    if (!found.IsObject() || found.IsNothing()) continue;
    Variant keys = found.AsObject()->Call("Keys");
    if (!keys.IsArray() || keys.AsArray()->Elements().empty()) continue;
    for (const Variant& key : keys.AsArray()->Elements()) {
      used.insert(key.ToString());
      if (!values->Exists(key))
        throw InputError(query.whereSource + ": row nRow=" + std::to_string(e->Row) +
                         ": tValue: no value for the "
                         "parameter of field " +
                         key.ToString() + " (add \"" + key.ToString() + "\" to parameters)");
    }
    Variant replaced = solver.Replace(Variant(e->Value), Variant(values), kParameterTypeFieldValue);
    if (!replaced.IsEmpty()) e->Value = replaced.ToString();
  }
}

// Sort criteria the library understands: ascending unless the text ends in
// "Last" or "Descending"; "Choice Order" first sorts a choice field by its order.
bool KnownSortCriteria(const std::string& criteria) {
  std::string text(Trim(criteria, " "));
  if (StartsWithNoCase(text, "Choice Order")) text = std::string(Trim(text.substr(12), " "));
  for (const char* word : {"", "Ascending", "Descending", "First", "Last"})
    if (EqualsNoCase(text, word)) return true;
  return false;
}

// "<Name>": the whole text is one macro name.
bool LooksLikeMacro(const std::string& text) {
  std::string t(Trim(text, " "));
  return t.size() > 2 && t.front() == '<' && t.back() == '>' && t.find_first_of("<>", 1) == t.size() - 1;
}

// The fields a database message about a missing column or table is about:
// " (field 2 (Title): tblDts.tNope)"; empty when it names none.
std::string FieldsNamedIn(const std::string& message, CQdFieldCollection& fields,
                          const std::vector<int32_t>& fieldSet) {
  bool column = false;
  std::string name;
  for (size_t at = FindNoCase(message, "no such "); at != std::string::npos && name.empty();
       at = FindNoCase(message, "no such ", at + 1)) {
    std::string_view rest = std::string_view(message).substr(at + 8);
    column = StartsWithNoCase(rest, "column: ");
    if (!column && !StartsWithNoCase(rest, "table: ")) continue;
    rest.remove_prefix(column ? 8 : 7);
    name = rest.substr(0, std::min(rest.size(), rest.find_first_of(" \t\n\v\f\r")));
  }
  if (name.empty()) return {};
  std::string table, part = name;
  if (size_t dot = name.rfind('.'); dot != std::string::npos) {
    table = name.substr(0, dot);
    part = name.substr(dot + 1);
  }
  // An alias of a second join of a table ends in "_1", "_2", ...
  auto sameTable = [](const std::string& alias, const std::string& tableName) {
    return EqualsNoCase(alias, tableName) ||
           (StartsWithNoCase(alias, tableName + "_") && alias.size() > tableName.size() + 1);
  };
  std::string named;
  Variant ids = fields.Keys();
  for (const Variant& id : ids.AsArray()->Elements()) {
    const CQdField* f = fields.Find(id.ToLong());
    if (!f) continue;
    bool match = column ? EqualsNoCase(f->FieldName, part) && (table.empty() || sameTable(table, f->TableName))
                        : EqualsNoCase(f->TableName, part);
    if (match)
      named += (named.empty() ? "" : ", ") + std::string("field ") + std::to_string(f->ID) + " (" + f->Caption + ")";
  }
  // A field of the statement whose join starts from that column of a table.
  if (column && !table.empty())
    for (int32_t id : fieldSet) {
      const CQdField* f = fields.Find(id);
      if (!f || f->LinkDefinition.empty()) continue;
      for (const std::string& step : Split(f->LinkDefinition, "|"))
        if (EqualsNoCase(Trim(Split(step, ";").front(), " "), name))
          named += (named.empty() ? "" : ", ") + std::string("the join of field ") + std::to_string(f->ID) + " (" +
                   f->Caption + "): LinkDefinition \"" + f->LinkDefinition + "\"";
    }
  return named.empty() ? std::string() : " (" + named + ")";
}

// While alive, the application log's events are kept instead of written out.
class LogCapture {
 public:
  LogCapture() {
    os::ClearCapturedApplicationEvents();
    os::CaptureApplicationLog(true);
  }
  ~LogCapture() {
    os::CaptureApplicationLog(false);
    os::ClearCapturedApplicationEvents();
  }
  // The errors and warnings logged so far, one line each.
  std::vector<std::string> Problems() const {
    std::vector<std::string> texts;
    for (const os::CapturedEvent& event : os::CapturedApplicationEvents())
      if (event.type == os::kEventError || event.type == os::kEventWarning) {
        // One line each: the error texts of script failures hold tabs and line breaks.
        std::string text = event.text;
        for (char& c : text)
          if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        texts.push_back(text);
      }
    return texts;
  }
};

// A report of the library as a user reads it. Only the reports of a condition
// written otherwise than saved (refused, a connector replaced, a macro that
// failed, a choice name the values table lacks) change the rows; the others
// are notes for the log.
struct LibraryReport {
  bool changesRows = false;
  int32_t row = -1;
  std::string text;
};

// The end of the run of decimal digits at `at` of `text`, after an optional
// minus sign; `at` itself when there is none.
size_t DigitsEnd(std::string_view text, size_t at, bool sign) {
  size_t end = at + (sign && at < text.size() && text[at] == '-');
  size_t first = end;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return end == first ? at : end;
}

// "<word>.<word>, <kind> <text>, Row:<n>[, FieldID:<n>]", the report of the parameter
// solver, as its kind, text and row; false for any other text.
bool ReadSolverReport(std::string_view logged, std::string& kind, std::string& text, int32_t& row) {
  auto wordEnd = [&](size_t at) {
    while (at < logged.size() && (std::isalnum(static_cast<unsigned char>(logged[at])) || logged[at] == '_')) ++at;
    return at;
  };
  size_t at = wordEnd(0);
  if (at == 0 || at >= logged.size() || logged[at] != '.') return false;
  size_t second = wordEnd(at + 1);
  if (second == at + 1 || logged.substr(second, 2) != ", ") return false;
  std::string_view rest = logged.substr(second + 2);
  kind.clear();
  for (const char* known : {"Condition never true", "Choice text", "Connector"})
    if (rest.starts_with(known)) kind = known;
  if (kind.empty()) return false;
  rest.remove_prefix(kind.size());
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  // The tail, read from the end: ", Row:<n>" and then maybe ", FieldID:<n>".
  std::string_view body = rest;
  if (size_t field = body.rfind(", FieldID:"); field != std::string_view::npos) {
    size_t end = DigitsEnd(body, field + 10, true);
    if (end != field + 10 && end == body.size()) body = body.substr(0, field);
  }
  size_t rowAt = body.rfind(", Row:");
  if (rowAt == std::string_view::npos) return false;
  size_t end = DigitsEnd(body, rowAt + 6, true);
  if (end == rowAt + 6 || end != body.size()) return false;
  text = body.substr(0, rowAt);
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  row = std::stoi(std::string(body.substr(rowAt + 6)));
  return true;
}

// ".Expand, Line#<n>, Function: <name>, ... Description:<text>, Line:<n>, Number:",
// the report of a macro that failed, as the function's name and the description.
bool ReadMacroReport(std::string_view logged, std::string& function, std::string& description) {
  for (size_t at = logged.find(".Expand, Line#"); at != std::string_view::npos;
       at = logged.find(".Expand, Line#", at + 1)) {
    size_t digits = at + 14, end = DigitsEnd(logged, digits, false);
    if (end == digits || logged.substr(end, 12) != ", Function: ") continue;
    size_t nameAt = end + 12, comma = logged.find(',', nameAt);
    if (comma == std::string_view::npos || logged.substr(comma, 2) != ", ") continue;
    std::string_view rest = logged.substr(comma + 2);
    rest = rest.substr(0, std::min(rest.size(), rest.find_first_of("\r\n")));
    // The last ", Line:<n>, Number:" ends the description, the last "Description:"
    // before it starts it.
    for (size_t line = rest.rfind(", Line:"); line != std::string_view::npos;
         line = line == 0 ? std::string_view::npos : rest.rfind(", Line:", line - 1)) {
      size_t lineEnd = DigitsEnd(rest, line + 7, false);
      if (lineEnd == line + 7 || rest.substr(lineEnd, 9) != ", Number:") continue;
      size_t label = rest.substr(0, line).rfind("Description:");
      if (label == std::string_view::npos) break;
      function = logged.substr(nameAt, comma - nameAt);
      description = rest.substr(label + 12, line - label - 12);
      return true;
    }
  }
  return false;
}

LibraryReport ReadLibraryReport(const std::string& logged) {
  LibraryReport report;
  std::string kind, text;
  int32_t row = -1;
  if (ReadSolverReport(logged, kind, text, row)) {
    report.changesRows = true;
    report.row = row;
    if (kind == "Condition never true")
      report.text = "Condition never true (written -1 = 0, it matches no row): " + std::string(Trim(text, ": "));
    else
      report.text = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0]))) + kind.substr(1) + " " + text;
  } else if (ReadMacroReport(logged, kind, text)) {
    report.changesRows = true;
    report.text = "the macro function " + kind + " failed: " + std::string(Trim(text, " "));
  } else {
    report.text = logged;
  }
  return report;
}

}  // namespace

QueryHost::QueryHost(Ref<CQdProject> project, std::string projectFile, std::optional<std::string> user,
                     bool writeNothing)
    : project_(std::move(project)),
      projectFile_(std::move(projectFile)),
      user_(std::move(user)),
      writeNothing_(writeNothing) {
  RequireDatabaseFiles(*project_);
}

QueryHost::~QueryHost() {
  // Connections belong to the stores; close them before the stores go.
  Variant keys = project_->DataStores()->Keys();
  for (const Variant& key : keys.AsArray()->Elements())
    if (CQdDataStore* store = project_->DataStores()->Find(key.ToLong())) store->CloseConnection();
  macros_ = nullptr;
  std::error_code ignored;
  if (!scratchFolder_.empty()) std::filesystem::remove_all(scratchFolder_, ignored);
}

Ref<Object> QueryHost::Macros() {
  if (!macrosLoaded_) {
    if (writeNothing_ && project_->DataStores()->Find(brnDef)) {
      std::string configured;
      try {
        configured = CQdApplication::FromProject(project_)->MacroFolder;
      } catch (const AutomationError&) {
        // LoadMacroCollection reports a bad Application member.
      }
      scratchFolder_ = ScratchMacroFolder(*project_, configured);
    }
    macros_ = LoadMacroCollection(project_, projectFile_, user_, scratchFolder_);
    macrosLoaded_ = true;
  }
  return macros_;
}

std::string QueryHost::BuildSQL(const QueryFile& query, std::vector<std::string>& warnings,
                                std::vector<std::string>& notes) {
  CQdFieldCollection& fields = *project_->Fields();
  auto requireField = [&](int32_t id, const std::string& entry) {
    if (!fields.Exists(id)) throw InputError(entry + ": unknown field ID " + std::to_string(id));
  };

  // The condition collection, with its parameters filled in.
  Ref<CQdExpressionCol> conditions;
  if (query.where) {
    conditions = MakeRef<CQdExpressionCol>();
    if (!conditions->Load(query.where.get()))
      throw InputError(query.whereSource + ": the condition rows cannot be read");
    for (const Ref<CQdExpression>& e : conditions->Ordered())
      if (e) requireField(e->FieldID, query.whereSource + ": row nRow=" + std::to_string(e->Row) + ": nDtsFieldID");
    FillParameters(*conditions, query, usedParameters_);
  }
  auto* macroNames = dynamic_cast<CQdMacroCollection*>(Macros().get());
  auto rowEntry = [&](int32_t row) { return query.whereSource + ": row nRow=" + std::to_string(row); };
  if (conditions)
    for (const Ref<CQdExpression>& e : conditions->Ordered()) {
      if (!e) continue;
      for (const auto& [member, text] : {std::pair{"tTest", e->Operator}, std::pair{"tValue", e->Value}})
        if (LooksLikeMacro(text) && !(macroNames && macroNames->Exists(std::string(Trim(text, " ")))))
          warnings.push_back(rowEntry(e->Row) + ": " + member + ": \"" + text +
                             "\" names no macro of the project; it is compared as a text");
    }
  for (const SortColumn& sort : query.orderBy)
    if (!KnownSortCriteria(sort.Criteria))
      warnings.push_back(query.path + ": " + sort.entry + ".Criteria: \"" + sort.Criteria +
                         "\" is not a sort criteria word (\"\", \"Ascending\", \"Descending\", \"Last\", "
                         "\"Choice Order\" ...); the column sorts ascending");

  // Every field the statement needs: SELECT, then conditions, then sorting.
  std::vector<int32_t> ids;
  for (size_t i = 0; i < query.select.size(); ++i) {
    requireField(query.select[i], query.path + ": select[" + std::to_string(i) + "]");
    AppendUnique(ids, query.select[i]);
  }
  if (conditions) {
    Variant conditionIds = conditions->GetFieldIDs();
    if (conditionIds.IsArray())
      for (const Variant& id : conditionIds.AsArray()->Elements()) {
        requireField(id.ToLong(), query.whereSource + ": field ID named by a condition");
        AppendUnique(ids, id.ToLong());
      }
  }
  std::vector<Variant> sorts;
  for (const SortColumn& sort : query.orderBy) {
    std::string entry = query.path + ": " + sort.entry + ".SortingColumn";
    size_t used = 0;
    int32_t id = 0;
    try {
      id = static_cast<int32_t>(std::stol(sort.SortingColumn, &used));
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != sort.SortingColumn.size())
      throw InputError(entry + ": expected a field ID, found \"" + sort.SortingColumn + "\"");
    requireField(id, entry);
    AppendUnique(ids, id);
    auto expression = MakeRef<CQdOrderByExpression>();
    expression->SortingColumn = sort.SortingColumn;
    expression->Criteria = sort.Criteria;
    expression->Row = static_cast<int32_t>(sorts.size()) + 1;
    sorts.emplace_back(expression);
  }

  fieldSet_ = ids;
  std::optional<LogCapture> log(std::in_place);
  auto logged = [&] {
    for (const std::string& logged : log->Problems()) {
      LibraryReport report = ReadLibraryReport(logged);
      if (!report.changesRows) {
        notes.push_back(logged);
        continue;
      }
      if (report.row >= 0) {
        warnings.push_back(rowEntry(report.row) + ": " + report.text);
        continue;
      }
      // A macro that failed names its function: the rows that use the macro.
      std::string rows;
      if (conditions && macroNames)
        for (const Ref<CQdExpression>& e : conditions->Ordered())
          for (const std::string& used : {e ? e->Value : std::string(), e ? e->Operator : std::string()}) {
            std::string name(Trim(used, " "));
            if (name.empty() || !macroNames->Exists(name)) continue;
            Ref<CQdMacro> macro = macroNames->Item(name);
            if (macro && logged.find("Function: " + macro->FunctionName() + ",") != std::string::npos)
              rows = rowEntry(e->Row);
          }
      warnings.push_back((rows.empty() ? query.path : rows) + ": " + report.text);
    }
    // Notes still reach the application log once the capture ends.
    log.reset();
    for (const std::string& note : notes) os::LogApplicationEvent(note, os::kEventWarning);
  };
  try {
    Ref<CQdDataStore> executer = project_->Executer();
    auto engine = MakeRef<CQdSQLEngine>();
    // The executer store itself, not only its provider: the engine names the
    // tables of other stores relative to it.
    Ref<Object> macros = Macros();
    engine->Initialize(Variant(project_->DataStores()), Variant(project_->Fields()), Variant(executer),
                       macros ? Variant(macros) : Variant::Nothing(), Variant::Missing());
    if (!engine->Fields()) throw DatabaseError("the query engine of " + query.path + " could not be set up");
    if (query.fieldAliasTemplate) engine->FieldAliasTemplate(*query.fieldAliasTemplate);
    if (query.choiceFieldsByValueSelect) engine->ChoiceFieldsByValue_Select(*query.choiceFieldsByValueSelect);
    if (query.choiceFieldsByValueWhere) engine->ChoiceFieldsByValue_Where(*query.choiceFieldsByValueWhere);

    CQdSQLStatement statement;
    statement.FromClause(engine->GetFrom(IdArray(ids)));
    statement.SelectClause(engine->GetSelect(IdArray(query.select)));
    if (conditions)
      statement.WhereClause(
          engine->GetWhere(Variant(conditions), query.recordId ? Variant(*query.recordId) : Variant::Missing(),
                           query.revisionHistory ? Variant(query.revisionHistory) : Variant::Missing()));
    statement.OrderByClause(engine->GetOrderBy(Variant(SafeArray::FromVector(std::move(sorts)))));
    logged();
    return statement.GetSQL();
  } catch (const AutomationError& e) {
    // What is left after the input checks are the lookups in the data stores.
    throw DatabaseError("building the statement of " + query.path + ": " + e.info().description);
  }
}

std::string QueryHost::FindUser(const std::string& logonName) {
  CQdDataStore* users = project_->DataStores()->Find(brnUsers);
  if (!users) return "the project has no users store (DSType 16) to look the user up in";
  std::string quoted = "'";
  for (char c : logonName) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  quoted += "'";
  try {
    Ref<ado::Recordset> rows =
        users->GetConnection(brnDSEnsureOpenConnection)
            ->Execute(SqlForProvider("SELECT [nID] FROM [tblUser] WHERE [tUserName] = " + quoted, users->ProviderType));
    bool found = rows && !rows->Eof();
    CloseRecordset(rows);
    return found ? std::string() : "no user with that logon name in table tblUser of " + DescribeStore(*users);
  } catch (const AutomationError& e) {
    return DescribeStore(*users) + ": " + e.info().description;
  }
}

Ref<ado::Recordset> QueryHost::Run(const std::string& sql, const std::string& queryFile) {
  AttachDataStores(*project_);
  Ref<CQdDataStore> executer = project_->Executer();
  try {
    Ref<ado::Recordset> rows = executer->GetConnection(brnDSEnsureOpenConnection)->ExecuteForwardOnly(sql, 0);
    if (!rows) throw DatabaseError(DescribeStore(*executer) + ": the statement returned no rows");
    return rows;
  } catch (const AutomationError& e) {
    throw DatabaseError(queryFile + ": " + DescribeStore(*executer) + ": " + e.info().description +
                        FieldsNamedIn(e.info().description, *project_->Fields(), fieldSet_));
  }
}

}  // namespace qd::qdsql
