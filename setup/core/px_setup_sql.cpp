// The package's SQL scripts: found in file order, each run once per project made from
// the template it was written for, batch by batch, on the product's SQL Server.
#include <string_view>

#include "base/bounded_file.h"
#include "base/text.h"
#include "base/text_compare.h"
#include "common/file_utils.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "fs/file_system.h"
#include "platform/automation/safe_array.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "setup/core/cqd_sql_svr_simple.h"
#include "setup/core/cqd_xml_manip_simple.h"
#include "setup/core/error_box.h"
#include "setup/core/px_setup.h"
#include "setup/core/run_plan.h"
#include "setup/core/run_summary.h"

namespace qd {
namespace {

constexpr const char* kClass = PxSetup::kClassName;
constexpr const char* kCrLf = "\r\n";
constexpr int32_t kSystemDefaultEncoding = 2;

// Takes copies of both parts and passes them on to ConcatenatePath.
std::string Join(CQdFileSystem& fs, std::string first, std::string second) { return fs.ConcatenatePath(first, second); }

// The text after the last "." of the name (FileSystemObject.GetExtensionName).
std::string ExtensionOf(const std::string& name) {
  // Examples: "a.b.sql" gives "sql", "README" gives "". The caller compares the result
  // case-sensitively, so "X.SQL" is not run.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void LogInformation(const std::string& message) {
  Report r(kClass, "");
  r.EventType(QdEventInformation);
  r.Log(message);
}

// Logs the failure being handled under the fixed message and clears it.
ErrorInfo LogWarning(const std::string& message) {
  Report r(kClass, "");
  r.FixedMessage(message);
  ErrorInfo error = r.LogCurrentException();
  ClearCurrentError();
  return error;
}

}  // namespace

// lngEvent 1 selects the "pre" scripts, and any other value selects "post". The single
// prescripts.sql or postscripts.sql file runs first, then each file of the matching folder. The
// results of the individual scripts are ignored: the method returns true unless an exception
// reaches the catch block.
bool PxSetup::RunSQLScripts(const std::string& strServerFolder, int32_t lngEvent) {
  StepRan("RunSQLScripts", strServerFolder + ", Event:" + std::to_string(lngEvent));
  int32_t step = 0;
  try {
    step = 1;
    const bool before = lngEvent == 1;
    const std::string scripts = Join(*fs_, PackageFolder(), "Scripts");
    // If this file is missing, RunSQLScript returns false and nothing else happens.
    RunSQLScript(Join(*fs_, scripts, before ? "prescripts.sql" : "postscripts.sql"), strServerFolder);
    step = 2;
    const std::string folder = Join(*fs_, scripts, before ? "pre" : "post");
    if (fs_->CheckFolderExists(folder, true)) {
      // Ascending by character codes: "A.sql" before "b.sql".
      Variant files = fs_->GetFilesSortedArray(folder, 1);
      if (files.IsArray()) {
        const SafeArray& names = *files.AsArray();
        // LBound and UBound are both inclusive.
        for (int32_t i = names.LBound(); i <= names.UBound(); ++i) {
          const std::string name = names.At(i).ToString();
          // Every file name is logged, including the ones that are skipped because they are not
          // .sql.
          LogInformation(std::string(kClass) + ".RunSQLScripts, Running File:" + name);
          if (ExtensionOf(name) == "sql") RunSQLScript(Join(*fs_, folder, name), strServerFolder);
        }
      }
    }
    return true;
  } catch (...) {
    LogWarning(std::string(kClass) + ".RunSQLScripts, @Line#" + std::to_string(step) +
               ", Event:" + std::to_string(lngEvent));
    return false;
  }
}

// Returns false when the file is missing, the logon fails, the read fails or any batch fails. When
// no project matches, result keeps its initial false. A dry run returns true.
bool PxSetup::RunSQLScript(const std::string& strFile, const std::string& strServerFolder) {
  Report r(kClass, "RunSQLScript 2");
  r.Form(Report::LineForm::Comma);
  try {
    r.At(1);
    if (!fs_->CheckFileExists(strFile, true)) return false;
    r.At(2);
    CQdSQLSvrSimple server;
    const std::string serverName = GetSQLServerName(strServerFolder);
    r.At(3);
    if (setup::DryRun()) {
      // The plan names the projects when the server answers; nothing is run.
      std::string text = basFileUtils::GetBodyFromTextFile(strFile, kSystemDefaultEncoding);
      // CR LF is appended so that a USE line at the very end of the file still has the end of line
      // that GetProjFromSQL looks for.
      const std::string templateName = GetProjFromSQL(text + kCrLf);
      std::string where = "projects not known: the server " + serverName + " was not reached";
      if (server.LogInBrinmor("Users_mdb", serverName, sqlPassword_)) {
        std::vector<std::string> projects = GetProjsFromBase(templateName, server);
        where = projects.empty() ? std::string("no project") : "projects";
        // Example: projects {A, B} give "projects A, B".
        for (size_t i = 0; i < projects.size(); ++i) where += (i == 0 ? " " : ", ") + projects[i];
        // In a dry run, each project found counts as one script run.
        setup::CountInRun(setup::RunCount::SqlScriptsRun, static_cast<int64_t>(projects.size()));
      }
      setup::PlanLine("Run SQL script " + strFile + " (template '" + templateName + "'): " + where);
      return true;
    }
    if (!server.LogInBrinmor("Users_mdb", serverName, sqlPassword_)) {
      setup::CountInRun(setup::RunCount::SqlScriptsFailed);
      ui::MessageBox("SQL Logon failed to " + serverName, ui::kOkOnly, setup::kProgramTitle);
      LogInformation(std::string(kClass) + ".RunSQLScript, File:" + strFile + ", Not run: SQL Logon failed to " +
                     serverName);
      setup::RecordProblem("SQL script not run: " + strFile + " (SQL Logon failed to " + serverName + ")");
      return false;
    }
    r.At(4);
    std::string text;
    {
      std::string bytes;
      // The read is limited to kMaxSqlScriptBytes; a read that fails or is too large is logged,
      // recorded as a problem, and returns false.
      const FileReadResult read = ReadBoundedFile(os::ToHostPath(strFile), kMaxSqlScriptBytes, bytes);
      if (!read.ok()) {
        const std::string why = DescribeFileRead(read, "the SQL script", strFile, kMaxSqlScriptBytes);
        LogInformation(std::string(kClass) + ".RunSQLScript, File:" + strFile + ", Not run: " + why);
        setup::RecordProblem("SQL script not run: " + why);
        return false;
      }
      text = basFileUtils::TextFromFileBytes(bytes, kSystemDefaultEncoding);
    }
    // This lets the last line match too: a file ending in "GO" without a line break gets "GO\r\n",
    // which the splitter recognises as a separator.
    if (!text.empty() && !text.ends_with(kCrLf)) text += kCrLf;
    r.At(5);
    const std::string templateName = GetProjFromSQL(text);
    const std::vector<std::string> projects = GetProjsFromBase(templateName, server);
    if (projects.empty())
      LogInformation(std::string(kClass) + ".RunSQLScript, File:" + strFile + ", Not run: no project for template '" +
                     templateName + "'");
    bool result = false;
    for (const std::string& project : projects) {
      r.At(6);
      // Example: with template "Sales" and project "Sales2", the first replacement misses "USE
      // [Sales01_Dat]" and the second turns it into "USE [Sales201_Dat]". Both replacements ignore
      // case.
      std::string sql = ReplaceNoCase(text, "USE " + templateName, "USE " + project);
      sql = ReplaceNoCase(sql, "USE [" + templateName, "USE [" + project);
      // Batches end at "GO" + CR LF exactly: a lower-case "go" line is not a separator.
      result = true;
      int32_t run = 0;
      int32_t failed = 0;
      // One batch at a time, so that no second copy of the whole script is held.
      constexpr std::string_view kSeparator = "GO\r\n";
      // Trace: for "A\r\nGO\r\nB\r\n" the pieces are "A\r\n" and then "B\r\n". The loop stops
      // after the piece whose search found no further separator.
      for (size_t start = 0, end = 0; end != std::string::npos; start = end + kSeparator.size()) {
        end = sql.find(kSeparator, start);
        const std::string_view piece =
            std::string_view(sql).substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Only spaces are removed: a piece of line breaks still goes to the server.
        const std::string statement(Trim(piece, " "));
        // Pieces that are empty after trimming, such as the space between two adjacent GO lines,
        // are neither run nor counted.
        if (statement.empty()) continue;
        ++run;
        bool ran = false;
        try {
          // A thrown error is logged, shown with the statement in a message box, and counted as a
          // failure; the loop then goes on to the next batch.
          ran = server.RunStoredProcedureNoResults(statement, 0);
        } catch (...) {
          ErrorInfo error = LogWarning(std::string(kClass) + ".RunSQLScript, @Line#6");
          ui::MessageBox("Error executing SQL: " + statement + kCrLf + kCrLf + "Error:" + error.description,
                         ui::kOkOnly, setup::kProgramTitle);
        }
        if (!ran) ++failed;
        result = result && ran;
      }
      LogInformation(std::string(kClass) + ".RunSQLScript, File:" + strFile + ", Project:" + project +
                     ", Statements run:" + std::to_string(run) + ", Failed:" + std::to_string(failed));
      // Counted once per project; the failure counter also goes up once, whatever the number of
      // failed batches.
      setup::CountInRun(setup::RunCount::SqlScriptsRun);
      if (failed > 0) setup::CountInRun(setup::RunCount::SqlScriptsFailed);
      if (failed > 0)
        setup::RecordProblem("SQL script " + strFile + " for project " + project + ": " + std::to_string(failed) +
                             " of " + std::to_string(run) + " statements failed");
    }
    r.At(7);
    return result;
  } catch (...) {
    setup::ReportWithErrorBox(r, "RunSQLScript");
    return false;
  }
}

// Takes the first "USE", found without regard to case, and reads up to the next CR LF. Example:
// "USE [Sales01_Dat]\r\n" gives "USE [Sales01_Dat]", then "Sales01_Dat]", then "Sales". With no
// USE, or no CR LF after it, an error is raised, logged, and the result is empty.
std::string PxSetup::GetProjFromSQL(const std::string& strScript) {
  int32_t step = 0;
  try {
    step = 1;
    const size_t use = FindNoCase(strScript, "USE");
    const size_t end = use == std::string::npos ? use : strScript.find(kCrLf, use);
    if (end == std::string::npos) RaiseError(err::InvalidProcedureCall);
    step = 2;
    std::string name(Trim(std::string_view(strScript).substr(use, end - use), " "));
    step = 3;
    name = QdStrMan_StripLeading(name, "USE [");
    name = QdStrMan_StripLeading(name, "USE ");
    step = 4;
    // The suffixes are tried once each, in this order, and each one works on the result of the one
    // before.
    for (const char* suffix : {"01_Dat]", "01_Dat", "02_Def]", "02_Def", "_mdb]", "_mdb"})
      name = QdStrMan_StripTrailing(name, suffix);
    return name;
  } catch (...) {
    LogWarning(std::string(kClass) + ".GetProjFromSQL, @Line#" + std::to_string(step));
    return {};
  }
}

// The query returns the names of projects whose nTemplateID is the template's nID and whose nID is
// at least 0, joined by ";". Quotes are doubled, so "O'Neil" is sent as "O''Neil".
std::vector<std::string> PxSetup::GetProjsFromBase(const std::string& strTemplate, CQdSQLSvrSimple& server) {
  int32_t step = 0;
  try {
    step = 1;
    std::string escaped;
    for (char c : strTemplate) escaped += c == '\'' ? std::string("''") : std::string(1, c);
    std::string names = server.RunStoredProcedureGetResults(
        "SELECT [tName] FROM [Licenses_mdb].[dbo].[tblProjects] WHERE [nTemplateID]="
        "(SELECT [nID] FROM [Licenses_mdb].[dbo].[tblProjects] WHERE [tName]='" +
            escaped + "') AND [nID] >= 0",
        "", ";");
    step = 2;
    // With no matching project, the template name itself becomes the only project.
    if (names.empty()) names = strTemplate;
    step = 3;
    names = QdStrMan_StripTrailing(names, ";");
    if (names.empty()) return {};
    // Example: "P1;P2;" loses its trailing ";" and splits into {"P1", "P2"}.
    return Split(names, ";");
  } catch (...) {
    LogWarning(std::string(kClass) + ".GetProjsFromBase, @Line#" + std::to_string(step));
    return {};
  }
}

// The name is the URL-decoded tLocation of the first nDSType=8 row in brnsession.xml of the server
// folder. A null value gives an empty name; a missing recordset raises an error, which is logged,
// and the result is empty.
std::string PxSetup::GetSQLServerName(const std::string& strServerFolder) {
  int32_t step = 0;
  try {
    step = 1;
    // "0" (no BrinmorPath) or another relative path names no server folder, so no session file.
    if (!CQdSpecialFolder::IsFullPath(strServerFolder)) return std::string();
    Ref<ado::Recordset> sources =
        CQdXMLManipSimple().OpenXMLToRS(Join(*fs_, strServerFolder, "brnsession.xml"), kMaxSessionFileBytes);
    step = 2;
    std::string name;
    // Bof and Eof both true means the recordset has no rows, so the filter is skipped.
    if (sources && !(sources->Bof() && sources->Eof())) {
      sources->SetFilter(Variant("nDSType=8"));
      if (!sources->Eof()) {
        Variant location = sources->Value("tLocation");
        name = QdStrMan_UrlDecode(location.IsNull() ? std::string() : location.ToString());
      }
    }
    step = 3;
    if (!sources) RaiseError(err::ObjectVariableNotSet);
    sources->Close();
    return name;
  } catch (...) {
    LogWarning(std::string(kClass) + ".GetSQLServerName, @Line#" + std::to_string(step));
    return {};
  }
}

}  // namespace qd
