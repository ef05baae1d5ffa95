// The built setup program run as an operator or an outer installer runs it: from its
// update package in a machine prefix, answered from an answers file, its transcript,
// log and exit status read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "tests/support/fake_program.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

// The process environment; RunSetup copies it without any QD_ variable, so a run sees only the QD_
// settings the test chooses.
extern char** environ;

namespace qd::testing {
namespace {

namespace fs = std::filesystem;

// One line of the transcript: its kind and its name=value pairs.
struct Entry {
  // The second blank-separated word of the line, such as message, status, input or progress; the
  // first word is the time.
  std::string kind;
  std::map<std::string, std::string> values;
  // Looks a name up without inserting it, so a field the line lacks reads as an empty string and
  // tests can compare against it without checking first.
  std::string operator[](const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  }
};

// Reads a line of the form time, kind, then name=value pairs separated by single blanks. A quoted
// value may hold blanks and backslash escapes. Example: T message text="a b" icon=Question gives
// kind message, text a b and icon Question. Parsing stops early at a pair without '=' or after a
// value not followed by a blank, keeping the pairs read so far.
Entry ParseEntry(const std::string& line) {
  Entry entry;
  // A line with no blank gives npos here, and npos + 1 wraps to 0, so the whole line becomes the
  // kind and no pairs are read.
  size_t at = line.find(' ');  // after the time
  size_t end = line.find(' ', at + 1);
  // With no blank after the kind, the kind runs to the end of the line and the loop below does not
  // start.
  entry.kind = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  at = end;
  while (at != std::string::npos && at < line.size()) {
    // Steps over the blank that comes before each pair.
    ++at;
    size_t eq = line.find('=', at);
    if (eq == std::string::npos) break;
    std::string name = line.substr(at, eq - at);
    std::string value;
    at = eq + 1;
    // A value that opens with a quote runs to the next unescaped quote, so blanks inside it do not
    // end the value.
    if (at < line.size() && line[at] == '"') {
      for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
          value += line[at];
          continue;
        }
        char c = line[++at];
        value += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
      }
      // Steps past the closing quote, onto the blank before the next pair or onto the end of the
      // line.
      ++at;
    } else {
      // An unquoted value runs to the next blank, or to the end of the line.
      size_t stop = line.find(' ', at);
      value = line.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
      at = stop == std::string::npos ? line.size() : stop;
    }
    // If a name repeats, the later value replaces the earlier one.
    entry.values[name] = value;
    // Text right after a closing quote, with no blank between, ends parsing.
    if (at < line.size() && line[at] != ' ') break;
  }
  return entry;
}

// What one run of the program left behind: its exit status, its parsed transcript, its log and its
// two output streams.
struct RunResult {
  // Stays -1 if the program could not be started or did not exit normally, for example when a
  // signal killed it.
  int status = -1;
  std::vector<Entry> transcript;
  std::string log;
  std::string out;  // standard output
  std::string err;  // standard error

  // The text fields of the message entries, in transcript order; a message without a text field
  // adds an empty string.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const Entry& e : transcript)
      if (e.kind == "message") out.push_back(e["text"]);
    return out;
  }
};

// Builds a fresh machine prefix for each test in a temporary folder and runs the package's copy of
// the program against it through RunSetup. Helpers rewrite the registry file, the package options
// and the installed ini between runs.
class SetupProgramTest : public ::testing::Test {
 protected:
  // Lays out drive_c with an update package folder, a Tools folder, four recording programs at the
  // paths the setup starts, a registry file and an installed ini, then places the program in the
  // package.
  void SetUp() override {
    prefix_ = root_.path() / "prefix";
    package_ = prefix_ / "drive_c" / "Updates" / "Build 500";
    fs::create_directories(package_);
    fs::create_directories(prefix_ / "drive_c" / "Tools");
    // The maker's tools the setup starts, recording their calls.
    record_ = root_.path() / "calls.txt";
    const fs::path common = prefix_ / "drive_c" / "Program Files" / "Common Files" / "Halvorn";
    // All four programs record into the same calls file, so AwaitRecordedCalls returns their calls
    // as one list in the order they ran.
    WriteRecordingProgram(common / "VeDazev.exe", record_);
    WriteRecordingProgram(common / "VuVirozAdu.exe", record_);
    WriteRecordingProgram(prefix_ / "drive_c" / "Windows" / "System32" / "schtasks.exe", record_);
    WriteRecordingProgram(prefix_ / "drive_c" / "Windows" / "System32" / "regsvr32.exe", record_);
    // The gate test expects this Release value to pass; one less fails with exit status 2.
    WriteRegistry(394254);
    // The installed build is 482 and kOptions asks for 500. Tests that expect a finished run check
    // that this file then reads 500.
    WriteFileText(prefix_ / "drive_c" / "Server" / "brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=482\r\n");
    // The package carries its own copy of the program.
    std::error_code ec;
    // A hard link saves copying the binary for every test; if linking fails, the binary is copied
    // instead.
    fs::create_hard_link(QD_SETUP_PROGRAM, package_ / "setup", ec);
    if (ec) fs::copy_file(QD_SETUP_PROGRAM, package_ / "setup");
  }

  // Writes system.reg with the paths the program looks up and the given Release value as a dword.
  // The value is written as eight lowercase hex digits, so 255 becomes 000000ff; the 16-byte
  // buffer holds that and the terminating null.
  void WriteRegistry(int netRelease) {
    char release[16];
    std::snprintf(release, sizeof release, "%08x", netRelease);
    WriteFileText(prefix_ / "system.reg",
                  "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire]\r\n"
                  "\"BrinmorPath\"=\"C:\\\\Server\"\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn\\Razeruzire\\plenora\\1.0]\r\n"
                  "\"InstallDir\"=\"C:\\\\Tools\"\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\r\n"
                  "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full]\r\n"
                  "\"Release\"=dword:" +
                      std::string(release) + "\r\n");
  }

  // Overwrites setup.ini in the package, so each call replaces all earlier options.
  void WriteOptions(const std::string& lines) { WriteFileText(package_ / "setup.ini", "[Options]\r\n" + lines); }
  std::string InstalledIni() { return ReadFileText(prefix_ / "drive_c" / "Server" / "brinmor.ini"); }

  // Runs the package's copy of the program with the given arguments and waits for it to end. The
  // answers go into a new answers file. The transcript and log of an earlier run are deleted
  // first, so a run that writes neither leaves both empty in the result.
  RunResult RunSetup(const std::vector<std::string>& arguments, const std::string& answers = "",
                     const std::map<std::string, std::string>& settings = {}) {
    const fs::path answersFile = root_.path() / "answers.txt";
    const fs::path transcript = root_.path() / "transcript.txt";
    const fs::path log = root_.path() / "setup.log";
    WriteFileText(answersFile, answers);
    fs::remove(transcript);
    fs::remove(log);

    // The unattended interface and the file paths come first; settings may replace any of them or
    // add more QD_ variables.
    std::map<std::string, std::string> ours = {{"QD_PREFIX", prefix_.string()},
                                               {"QD_UI", "unattended"},
                                               {"QD_UI_ANSWERS", answersFile.string()},
                                               {"QD_UI_TRANSCRIPT", transcript.string()},
                                               {"QD_EVENTLOG_FILE", log.string()}};
    // Later settings win over these defaults, which is how tests point QD_PREFIX, QD_UI or
    // QD_UI_ANSWERS elsewhere.
    for (const auto& [name, value] : settings) ours[name] = value;
    std::vector<std::string> env;
    // Inherited QD_ variables are dropped, so the outer environment cannot change how a run
    // behaves.
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("QD_", 0) != 0) env.push_back(*e);
    for (const auto& [name, value] : ours) env.push_back(name + "=" + value);
    std::vector<std::string> args = {(package_ / "setup").string()};
    args.insert(args.end(), arguments.begin(), arguments.end());

    // argv and envp point into args and env, so those vectors must not change until posix_spawn
    // has returned.
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so a terminal interface meets end of input at once instead of
    // waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const fs::path out = root_.path() / "stdout.txt";
    const fs::path err = root_.path() / "stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    RunResult run;
    // posix_spawn returns an error number instead of setting errno. On failure the result keeps
    // status -1 and empty fields.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return run;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // Only a normal exit gives a status; a run ended by a signal reports -1.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (fs::exists(transcript)) {
      std::string text = ReadFileText(transcript);
      // Only lines that end in a newline are parsed, so a last line without one is left out.
      for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        run.transcript.push_back(ParseEntry(text.substr(start, end - start)));
    }
    if (fs::exists(log)) run.log = ReadFileText(log);
    // The spawn's file actions created both output files, so they are read without checking that
    // they exist.
    run.out = ReadFileText(out);
    run.err = ReadFileText(err);
    return run;
  }

  // Holds the prefix, the answers, transcript, log and output files, and the calls record for one
  // test.
  TempFolder root_{"qd-setup-program"};
  fs::path prefix_;
  fs::path record_;
  fs::path package_;
};

// Shared options: product names used in titles and messages, build 500 to update to, and
// ShowMsgStopServices set to 1.
const char* kOptions =
    "ProductName=Kelli Desk\r\nProductShortName=Kelli\r\nBuildNumber=500\r\nShowMsgStopServices=1\r\n";

// Each argument list is checked for which messages appear (by their first two words), whether the
// application setup tasks ran, that the SQL step was reached and that the installed build rose to
// 500.
TEST_F(SetupProgramTest, ModesFromTheCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> firstWords;  // of the messages, in order
    // Whether the log shows the step that runs the application setup tasks.
    bool lastSteps;
  } cases[] = {
      {{}, {"This setup", "Before clicking", "Is this", "The Kelli", "You can"}, true},
      {{"/mode", "4"}, {"This setup", "Before clicking", "Is this", "The Kelli", "You can"}, true},
      {{"/mode", "1"}, {"This setup", "Before clicking"}, false},
      {{"/MODE", "1"}, {"This setup", "Before clicking"}, false},
      {{"/modeX", "1"}, {"This setup", "Before clicking"}, false},
      {{"/mode", "3"}, {"The Kelli", "You can"}, true},
      {{"/mode", "0"}, {}, false},
      {{"/mode"}, {}, false},
      {{"/mode", "3", "/mode", "1"}, {"This setup", "Before clicking"}, false},
      {{"/"}, {"This setup", "Before clicking", "Is this", "The Kelli", "You can"}, true},
      {{"/other"}, {}, false},
      // Twelve arguments: the twelfth (the mode) is never read.
      {{"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h", "/i", "/j", "/k", "/mode 3"}, {}, false},
  };
  // Each case rewrites the options and the installed ini, so the build the previous case raised to
  // 500 starts again at 482.
  for (const Case& c : cases) {
    WriteOptions(kOptions);
    WriteFileText(prefix_ / "drive_c" / "Server" / "brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=482\r\n");
    // Yes to the welcome, OK to the warning and Yes to the last-setup question. Modes that ask
    // fewer questions leave the other answers unread.
    RunResult run = RunSetup(c.arguments, "Yes\nOK\nYes\n");
    std::string label = c.arguments.empty() ? "(none)" : c.arguments[0] + "...";
    EXPECT_EQ(run.status, 0) << label;
    std::vector<std::string> words;
    for (const std::string& text : run.Messages()) {
      // Finds the second blank. For a text A B C this keeps A B; a text with one word or none has
      // no second blank and stays whole.
      size_t second = text.find(' ', text.find(' ') + 1);
      words.push_back(text.substr(0, second));
    }
    EXPECT_EQ(words, c.firstWords) << label;
    EXPECT_EQ(run.log.find("PxSetup.RunAppSetupTasks, Step reached") != std::string::npos, c.lastSteps) << label;
    // Every case expects the SQL step in the log, including mode 0 and the runs that show no
    // messages.
    EXPECT_NE(run.log.find("PxSetup.RunSQLScripts, Step reached: C:\\Server, Event:2"), std::string::npos) << label;
    EXPECT_EQ(InstalledIni(), "[RazeruzIreVersion]\r\nBuildNumber=500\r\n") << label;
  }
}

TEST_F(SetupProgramTest, ExternalProgramsRunWithTheirCommandLines) {
  // A shell script that appends prep and its arguments to the same calls file as the recording
  // programs.
  WriteFileText(package_ / "tools" / "prep", "#!/bin/sh\necho \"prep $*\" >> '" + record_.string() + "'\n");
  // The script must be executable for the setup to start it.
  fs::permissions(package_ / "tools" / "prep", fs::perms::owner_all);
  WriteOptions(std::string(kOptions) +
               "ExtApp1=tools\\prep\r\nExtAppShellEnd2=<Running Process>\\tools\\prep %qd_test_folder% \"a b\"\r\n"
               "AdditionalIni=Extra.ini\r\nRunAppSetupTasks=1\r\n");
  // The options spell the variable %qd_test_folder%, while the environment sets QD_TEST_FOLDER.
  // The expected call shows its value C:\T in the command line.
  RunResult run = RunSetup({"/mode", "3"}, "", {{"QD_TEST_FOLDER", "C:\\T"}});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> calls, tasks;
  // Waits for 17 calls: the five checked below plus the twelve schtasks calls.
  for (const std::string& call : AwaitRecordedCalls(record_, 17))
    (call.rfind("schtasks.exe", 0) == 0 ? tasks : calls).push_back(call);
  EXPECT_EQ(calls, (std::vector<std::string>{"prep ", "VeDazev.exe|/IniFile|Extra.ini", "VuVirozAdu.exe",
                                             "VeDazev.exe|/IniFile|GenerateAll.ini", "prep C:\\T a b"}));
  EXPECT_EQ(tasks.size(), 12u);
  // The log gives the first program its package path under the Windows drive and End:False.
  EXPECT_NE(run.log.find("PxSetup.RunExtApp, Running:C:\\Updates\\Build 500\\tools\\prep, End:False"),
            std::string::npos);
}

TEST_F(SetupProgramTest, InteractiveRunShowsEveryTextInOrder) {
  // The backslash-n in the ini value is a literal backslash and n; the first expected message
  // shows it as CR LF.
  WriteOptions(std::string(kOptions) + "AltWelcomeMessage=Update Kelli?\\nReally?\r\nEvaluatorNotInVersion=1\r\n");
  RunResult run = RunSetup({}, "Yes\nOK\nYes\n");
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> expected = {
      "Update Kelli?\r\nReally?",
      "Before clicking OK to update the Kelli installation, please do the following:\r\n\r\n- Unload all Kelli "
      "virtual directories and application pools in IIS, or stop the web site and application pools in IIS.\r\n\r\n"
      "- Stop the following services:\r\n\t- Qd Issue Agent\r\n\t- Qd Mail Integration Agent\r\n\t- Ostrell "
      "Integrations Service\r\n\r\n- Close any instances of the Plenora or Kelli Admin that are currently running on "
      "this machine.\r\n\r\nClick Cancel to update the Kelli installation at a later time.",
      "Is this your last Kelli setup?\r\n\r\nIf you have additional Kelli setups to install click No, otherwise "
      "click Yes.",
      "The Kelli installation was updated.",
      "You can now restart any IIS web sites and application pools, and the Qd Issue Agent service."};
  EXPECT_EQ(run.Messages(), expected);
  // The five messages' buttons, the answers taken and the titles, which all use the product name
  // from the options.
  std::vector<std::string> buttons, answers, titles;
  for (const Entry& e : run.transcript) {
    if (e.kind != "message") continue;
    buttons.push_back(e["buttons"]);
    answers.push_back(e["answer"]);
    titles.push_back(e["title"]);
  }
  EXPECT_EQ(buttons, (std::vector<std::string>{"Yes No", "OK Cancel", "Yes No", "OK", "OK"}));
  EXPECT_EQ(answers, (std::vector<std::string>{"Yes", "OK", "Yes", "OK", "OK"}));
  EXPECT_EQ(titles, std::vector<std::string>(5, "Kelli Desk"));
  // The status window's texts between the questions.
  std::vector<std::string> statuses;
  // Status entries with empty text are skipped, leaving only the three texts shown between
  // questions.
  for (const Entry& e : run.transcript)
    if (e.kind == "status" && !e["text"].empty()) statuses.push_back(e["text"]);
  EXPECT_EQ(statuses, (std::vector<std::string>{"Updating Kelli Databases...", "Copying Kelli Files...",
                                                "Updating Kelli Installation..."}));
}

// Each case fails one gate, or passes it, and checks the exit status and the last message. A
// failed gate must leave the installed build at 482 and reach no step.
TEST_F(SetupProgramTest, GatesEndTheRunWithTheirExitStatus) {
  struct Case {
    const char* what;
    // Written as the registry Release value; the case one below the SetUp value fails with status
    // 2.
    int netRelease;
    std::string options;
    std::string answers;
    int status;
    std::string lastMessage;
  } cases[] = {
      {"No to the welcome", 394254, kOptions, "No\n", 1, "This setup will"},
      {"Cancel to the stop-services warning", 394254, kOptions, "Yes\nCancel\n", 1, "Before clicking OK"},
      {".NET one release too old", 394253, kOptions, "Yes\nOK\n", 2, "It is necessary to have at least .Net"},
      {"installed build lower than required", 394254, std::string(kOptions) + "RequiredBuild=499;500\r\n", "Yes\nOK\n",
       2, "The version of Kelli that you have installed (482) is less than"},
      {"installed build listed", 394254, std::string(kOptions) + "RequiredBuild=480;482\r\n", "Yes\nOK\nYes\n", 0,
       "You can now restart"},
  };
  for (const Case& c : cases) {
    // The registry, options and ini are rewritten for every case, because the last case updates
    // the installation.
    WriteRegistry(c.netRelease);
    WriteOptions(c.options);
    WriteFileText(prefix_ / "drive_c" / "Server" / "brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=482\r\n");
    RunResult run = RunSetup({}, c.answers);
    EXPECT_EQ(run.status, c.status) << c.what;
    // An empty message list stops the whole test, since the next line reads its last element.
    ASSERT_FALSE(run.Messages().empty()) << c.what;
    // rfind from position 0 returns 0 only when the message begins with the expected text.
    EXPECT_EQ(run.Messages().back().rfind(c.lastMessage, 0), 0u) << c.what << ": " << run.Messages().back();
    if (c.status != 0) {
      EXPECT_EQ(InstalledIni(), "[RazeruzIreVersion]\r\nBuildNumber=482\r\n") << c.what;
      EXPECT_EQ(run.log.find("Step reached"), std::string::npos) << c.what;
    }
  }
}

// An unknown interface name, or an answers file that does not exist, ends the run with status 64
// before any transcript or change.
TEST_F(SetupProgramTest, ABadInterfaceSettingStopsBeforeTheRun) {
  WriteOptions(kOptions);
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;
  } cases[] = {
      {"unknown interface", {{"QD_UI", "window"}}},
      {"answers file missing", {{"QD_UI_ANSWERS", (root_.path() / "none.txt").string()}}},
  };
  for (const Case& c : cases) {
    // In the second case RunSetup still writes answers.txt, but the setting points QD_UI_ANSWERS
    // at a file that was never created.
    RunResult run = RunSetup({"/mode", "3"}, "", c.settings);
    EXPECT_EQ(run.status, 64) << c.what;
    EXPECT_TRUE(run.transcript.empty()) << c.what;
    EXPECT_EQ(InstalledIni(), "[RazeruzIreVersion]\r\nBuildNumber=482\r\n") << c.what;
  }
}

// The SQL step of the built program: real scripts on SQLite through its ODBC driver (standing
// in for SQL Server), then a server that cannot be reached, whose password question is masked.
TEST_F(SetupProgramTest, SqlScriptsReachTheDatabaseAndThePasswordStaysSecret) {
  WriteOptions(kOptions);
  const fs::path scripts = package_ / "Scripts";
  // The USE line here is an SQL comment. The log line checked below still names project Alpha for
  // a script written the same way.
  WriteFileText(scripts / "prescripts.sql", "-- USE [Alpha01_Dat]\r\nCREATE TABLE Applied (Name TEXT)\r\nGO\r\n");
  // Three post scripts with names of mixed case. The expected rows show A inserted before b and no
  // row from c.SQL.
  WriteFileText(scripts / "post" / "b.sql", "-- USE [Alpha01_Dat]\r\nINSERT INTO Applied VALUES ('b')\r\n");
  WriteFileText(scripts / "post" / "A.sql", "-- USE [Alpha01_Dat]\r\nINSERT INTO Applied VALUES ('A')\r\n");
  WriteFileText(scripts / "post" / "c.SQL", "-- USE [Alpha01_Dat]\r\nINSERT INTO Applied VALUES ('c')\r\n");
  // The server list the setup reads. Its location holds an escaped backslash, and the failure
  // message later shows it as DBSRV01\PROD.
  WriteFileText(prefix_ / "drive_c" / "Server" / "brnsession.xml",
                "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:rowset' "
                "xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
                "<s:AttributeType name='nDSType' rs:number='1'><s:datatype dt:type='int'/></s:AttributeType>"
                "<s:AttributeType name='tLocation' rs:number='2'><s:datatype dt:type='string'/></s:AttributeType>"
                "</s:ElementType></s:Schema><rs:data><z:row nDSType='8' tLocation='DBSRV01%5CPROD'/></rs:data></xml>");
  const std::string db = (root_.path() / "users.db").string();
  // The SQL Server provider is pointed at the SQLite ODBC driver, with the database file as an
  // extra connection setting.
  RunResult run = RunSetup({"/mode", "0"}, "",
                           {{"QD_ADO_ODBC_DRIVER_MSOLEDBSQL", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"},
                            {"QD_ADO_ODBC_EXTRA", "Database=" + db}});
  EXPECT_EQ(run.status, 0);
  // Opens the same database file to read back what the scripts inserted.
  Ref<ado::Connection> connection = MakeRef<ado::Connection>();
  connection->Open("Provider=SQLite;Data Source=" + db);
  Ref<ado::Recordset> rows = connection->Execute("SELECT Name FROM Applied ORDER BY rowid");
  ASSERT_TRUE(rows);
  // The rows joined with ';' after each row show that the prescript created the table and which
  // post scripts ran, in which order.
  EXPECT_EQ(rows->GetString(-1, ",", ";"), "A;b;");
  EXPECT_NE(run.log.find("PxSetup.RunSQLScript, File:C:\\Updates\\Build 500\\Scripts\\post\\b.sql, Project:Alpha, "
                         "Statements run:1, Failed:0"),
            std::string::npos);

  // Second part: the post scripts are removed, and the prescript now switches database for real,
  // so it must log in.
  fs::remove_all(scripts / "post");
  WriteFileText(scripts / "prescripts.sql", "USE [Alpha01_Dat]\r\nGO\r\nPRINT 1\r\n");
  // The answer is matched by a pattern on the start of the question. The driver path does not
  // exist, so the connection fails.
  run = RunSetup({"/mode", "0"}, "/Please enter the password*/ = typed-secret-1\n",
                 {{"QD_ADO_ODBC_DRIVER_MSOLEDBSQL", "/nonexistent/libnothing.so"}});
  EXPECT_EQ(run.status, 3);  // the script could not log in: a problem of the run
  std::vector<const Entry*> inputs;
  for (const Entry& e : run.transcript)
    if (e.kind == "input") inputs.push_back(&e);
  ASSERT_EQ(inputs.size(), 1u);
  // The one input entry is the password question, marked masked, and its answer is recorded only
  // as (masked).
  EXPECT_EQ((*inputs[0])["text"], "Please enter the password for the sspaufoplwvjfruqux user in SQL Server");
  EXPECT_EQ((*inputs[0])["masked"], "yes");
  EXPECT_EQ((*inputs[0])["answer"], "(masked)");
  std::vector<std::string> messages = run.Messages();
  // The logon failure message names the server location taken from the session file.
  EXPECT_NE(std::find(messages.begin(), messages.end(), "SQL Logon failed to DBSRV01\\PROD"), messages.end());
  // The typed password appears in neither the transcript file nor the log.
  EXPECT_EQ(ReadFileText(root_.path() / "transcript.txt").find("typed-secret-1"), std::string::npos);
  EXPECT_EQ(run.log.find("typed-secret-1"), std::string::npos);
}

// Everything in a folder: each entry's kind, size, modification time and content.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  // symlink_status reports links themselves instead of following them. Kind and permissions are
  // stored as numbers; regular files add their modification time and a hash of their content.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = entry.symlink_status();
    std::string what =
        std::to_string(static_cast<int>(status.type())) + " " + std::to_string(static_cast<int>(status.permissions()));
    if (fs::is_regular_file(status)) {
      what += " " + std::to_string(entry.last_write_time().time_since_epoch().count()) + " " +
              std::to_string(std::hash<std::string>{}(ReadFileText(entry.path())));
    }
    // Keys are relative to the root, so two snapshots of the same prefix compare entry by entry.
    entries[fs::relative(entry.path(), root).string()] = what;
  }
  return entries;
}

// An empty part is always found, so a case's "" means there is nothing to look for.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Help, version and bad options must exit without touching the prefix or writing a transcript.
// Arguments that start a run must update the installed build.
TEST_F(SetupProgramTest, CommandLinesForAdministrators) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool untouched;         // the prefix is as it was
    std::string stdoutHas;  // "" for nothing to look for
    std::string stderrHas;
    std::vector<std::string> firstWords;  // of the messages shown
  } cases[] = {
      {{"--help"}, 0, true, "usage: setup [/mode N] [--dry-run]", "", {}},
      {{"-h"}, 0, true, "--rollback JOURNAL", "", {}},
      {{"/?"}, 0, true, "Exit status:", "", {}},
      {{"/mode", "3", "--help"}, 0, true, "QD_UI_ANSWERS", "", {}},
      {{"--version"}, 0, true, "setup 1.", "", {}},
      {{"--bogus"}, 64, true, "", "unknown option --bogus", {}},
      {{"/mode", "3", "--dry-rum"}, 64, true, "", "usage: setup", {}},
      {{"--rollback"}, 64, true, "", "--rollback takes exactly one journal", {}},
      // One argument holding the blank, as a shell or another program may pass it.
      {{"/mode 3"}, 0, false, "", "", {"The Kelli", "You can"}},
      {{"/x"}, 0, false, "", "", {}},  // an unknown "/" argument is still a silent run
  };
  for (const Case& c : cases) {
    WriteOptions(kOptions);
    WriteFileText(prefix_ / "drive_c" / "Server" / "brinmor.ini", "[RazeruzIreVersion]\r\nBuildNumber=482\r\n");
    const std::map<std::string, std::string> before = Snapshot(prefix_);
    RunResult run = RunSetup(c.arguments, "Yes\nOK\nYes\n");
    // Every case has at least one argument, so back() always has an element to read.
    const std::string label = c.arguments.back();
    EXPECT_EQ(run.status, c.status) << label << "\n" << run.err;
    EXPECT_TRUE(Contains(run.out, c.stdoutHas)) << label << ": " << run.out;
    EXPECT_TRUE(Contains(run.err, c.stderrHas)) << label << ": " << run.err;
    if (c.untouched) {
      // Compared with the snapshot taken before the run, so any file added, removed or rewritten
      // fails the case.
      EXPECT_EQ(Snapshot(prefix_), before) << label;
      EXPECT_TRUE(run.transcript.empty()) << label;
    } else {
      EXPECT_EQ(InstalledIni(), "[RazeruzIreVersion]\r\nBuildNumber=500\r\n") << label;
    }
    std::vector<std::string> words;
    // The first two words of each message, as in ModesFromTheCommandLine.
    for (const std::string& text : run.Messages()) words.push_back(text.substr(0, text.find(' ', text.find(' ') + 1)));
    EXPECT_EQ(words, c.firstWords) << label;
  }
}

TEST_F(SetupProgramTest, NoInstallationInThePrefixIsSaidPlainly) {
  WriteOptions(kOptions);
  const fs::path missing = root_.path() / "no-such-prefix";
  // Points the run at a folder that does not exist. The run must report it and must not create it.
  RunResult run = RunSetup({"/mode", "3"}, "", {{"QD_PREFIX", missing.string()}});
  EXPECT_EQ(run.status, 64);
  EXPECT_TRUE(Contains(run.err, "no installation found in the machine prefix " + missing.string())) << run.err;
  EXPECT_FALSE(fs::exists(missing));

  // A prefix without its registry file also counts as having no installation.
  fs::remove(prefix_ / "system.reg");
  run = RunSetup({"/mode", "3"});
  EXPECT_EQ(run.status, 64);
  EXPECT_TRUE(Contains(run.err, "no installation found in the machine prefix")) << run.err;
  EXPECT_TRUE(run.transcript.empty());
  EXPECT_EQ(InstalledIni(), "[RazeruzIreVersion]\r\nBuildNumber=482\r\n");
}

// A confirmation nobody gave is a No: the run ends with status 1 and changes nothing.
TEST_F(SetupProgramTest, UnansweredConfirmationsEndTheRun) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string answers;
    std::map<std::string, std::string> settings;
    std::string lastAnswer;  // in the transcript
    std::string stderrHas;
  } cases[] = {
      {"unattended, no answers", {}, "", {}, "No", "this confirmation needs an answer: No was taken"},
      {"unattended, mode 1", {"/mode", "1"}, "", {}, "No", "this confirmation needs an answer"},
      {"unattended, no answer to the warning", {}, "Yes\n", {}, "Cancel", "Cancel was taken"},
      {"terminal at the end of its input", {}, "", {{"QD_UI", "terminal"}}, "", "no answer (end of input): No"},
  };
  for (const Case& c : cases) {
    WriteOptions(kOptions);
    // Taken after the options are written, so the comparison covers only what the run itself
    // changes.
    const std::map<std::string, std::string> before = Snapshot(prefix_);
    RunResult run = RunSetup(c.arguments, c.answers, c.settings);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(Snapshot(prefix_), before) << c.what;
    EXPECT_FALSE(Contains(run.log, "Step reached")) << c.what;
    EXPECT_TRUE(Contains(run.err, c.stderrHas)) << c.what << ": " << run.err;
    // The summary on standard output names status 1 for every case.
    EXPECT_TRUE(Contains(run.out, "exit status: 1 (")) << c.what << ": " << run.out;
    if (!c.lastAnswer.empty()) {
      ASSERT_FALSE(run.transcript.empty()) << c.what;
      EXPECT_EQ(run.transcript.back()["answer"], c.lastAnswer) << c.what;
      // The last entry must show that the answer was the default and not one read from the
      // answers.
      EXPECT_EQ(run.transcript.back()["source"], "default") << c.what;
    }
  }
}

// An update package with one payload file of each kind, an obsolete file, a component to
// register and a program to run.
class SetupPlanTest : public SetupProgramTest {
 protected:
  // Sets up new.txt to be added, old.txt older on the server to be replaced with a backup,
  // same.txt with matching time and size to be overwritten without one, and a folder in the way of
  // sub/blocked.txt so that file cannot be copied. It also adds an obsolete file, a component and
  // a program to run.
  void SetUp() override {
    SetupProgramTest::SetUp();
    const fs::path server = prefix_ / "drive_c" / "Server";
    const fs::path payload = package_ / "Server";
    WriteFileText(payload / "new.txt", "new");
    WriteFileText(payload / "old.txt", "old, replaced");
    WriteFileText(server / "old.txt", "old");
    // Makes the installed copy a day older than the payload copy, so the plan replaces it and
    // keeps a backup.
    fs::last_write_time(server / "old.txt", fs::last_write_time(payload / "old.txt") - std::chrono::hours(24));
    WriteFileText(payload / "same.txt", "same");
    WriteFileText(server / "same.txt", "same");
    // Same modification time and same size, so the dry run lists the file as overwritten with no
    // backup.
    fs::last_write_time(server / "same.txt", fs::last_write_time(payload / "same.txt"));
    WriteFileText(payload / "sub" / "blocked.txt", "cannot be written");
    // A folder at the file's destination path, which makes that one copy fail.
    fs::create_directories(server / "sub" / "blocked.txt");  // a folder where the file goes
    WriteFileText(server / "obsolete.txt", "obsolete");
    WriteFileText(package_ / "Common Files" / "comp.dll", "component");
    fs::create_directories(server / "RazeruzIre" / "SPTemplates");  // the customizations were moved before
    // Listed under ExtApp below, so the summary counts one program run.
    WriteRecordingProgram(package_ / "bin" / "prep", record_);
    WriteOptions(std::string(kOptions) +
                 "FilesToDelete=<Server>\\obsolete.txt\r\nRegisterFiles=comp.dll\r\nRegisterFilesNET=none\r\n"
                 "ExtApp=bin\\prep\r\n");
  }
};

// Mode 0 with the blocked file gives exit status 3. Each expected line of the summary on standard
// output is checked.
TEST_F(SetupPlanTest, SummaryCountsWhatTheRunDid) {
  RunResult run = RunSetup({"/mode", "0"});
  EXPECT_EQ(run.status, 3);  // the blocked file was not copied
  for (const char* line :
       {"  files added: 2\n", "  files replaced with a backup: 1\n", "  files replaced without a backup: 1\n",
        "  files not copied: 1\n", "  obsolete items removed: 1\n", "  components registered: 1\n",
        "  programs run: 1\n", "  SQL scripts run: 0, failed: 0\n", "  exit status: 3 (",
        "  to roll back: setup --rollback '"})
    EXPECT_TRUE(Contains(run.out, line)) << line << "\n" << run.out;
  EXPECT_TRUE(Contains(run.log, "Summary of the update:"));
  // Mode 0 shows no closing message: the problems go to the log and the summary only.
  EXPECT_TRUE(run.Messages().empty());
  // One problem, the blocked file, is counted in the log.
  EXPECT_TRUE(Contains(run.log, "The update could not do everything (1 problem)"));
}

TEST_F(SetupPlanTest, DryRunPrintsThePlanAndChangesNothing) {
  // A post script whose USE needs the server; the nonexistent driver below makes its projects
  // unknown in the plan.
  WriteFileText(package_ / "Scripts" / "post" / "a.sql", "USE [Alpha01_Dat]\r\nGO\r\nPRINT 1\r\n");
  const std::map<std::string, std::string> before = Snapshot(prefix_);
  RunResult run =
      RunSetup({"/mode", "3", "--dry-run"}, "", {{"QD_ADO_ODBC_DRIVER_MSOLEDBSQL", "/nonexistent/libnothing.so"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Snapshot(prefix_), before);
  // The calls file is created only by a recorded call, so its absence shows no program was
  // started.
  EXPECT_FALSE(fs::exists(record_));  // no program was started
  // A dry run must leave no rollback journal behind.
  for (const fs::directory_entry& entry : fs::directory_iterator(root_.path()))
    EXPECT_NE(entry.path().extension(), ".journal") << entry.path();
  for (const std::string line : {
           "Delete obsolete file: C:\\Server\\obsolete.txt\n",
           "Copy C:\\Updates\\Build 500\\Server to C:\\Server:\n",
           "  add       C:\\Server\\new.txt\n",
           "  replace   C:\\Server\\old.txt (backup C:\\Server\\old.txt_<yyyy-mm-dd_hh.mm.ss>.bak)\n",
           "  overwrite C:\\Server\\same.txt (same modification time and size: no backup)\n",
           "  register:   ",
           "Run and wait up to 600 s: C:\\Updates\\Build 500\\bin\\prep\n",
           "Start: \"C:\\Windows\\System32\\schtasks.exe\" /Delete /F /TN ",
           "Run and wait up to 6000 s: C:\\Program Files\\Common Files\\Halvorn\\VeDazev.exe /IniFile "
           "GenerateAll.ini\n",
           "Run SQL script C:\\Updates\\Build 500\\Scripts\\post\\a.sql (template 'Alpha'): projects not known",
           "Build: 482 -> 500\n",
           "Summary of the dry run",
           "  exit status: 0 (the dry run made its plan; nothing was changed)\n",
       })
    EXPECT_TRUE(Contains(run.out, line)) << line << "\n" << run.out;
  // The run changed nothing, so it does not say that it updated the installation.
  // (The boxes of the server it could not reach are shown as in a real run.)
  for (const std::string& text : run.Messages()) {
    EXPECT_NE(text, "The Kelli installation was updated.");
    EXPECT_FALSE(text.starts_with("You can now restart")) << text;
  }
}

// In mode 4 each message keeps its icon, no status entry is blank, and progress starts at zero
// files.
TEST_F(SetupPlanTest, TranscriptHoldsIconsAndProgress) {
  RunResult run = RunSetup({}, "Yes\nOK\nYes\n");
  std::vector<std::string> icons;
  std::vector<const Entry*> progress;
  for (const Entry& e : run.transcript) {
    if (e.kind == "message") icons.push_back(e["icon"]);
    if (e.kind == "status") {
      EXPECT_FALSE(e["text"].empty());
    }
    if (e.kind == "progress") progress.push_back(&e);
  }
  // The problem summary (the blocked file) closes the run in mode 4.
  EXPECT_EQ(icons,
            (std::vector<std::string>{"Question", "Warning", "Question", "Information", "Information", "Warning"}));
  ASSERT_FALSE(progress.empty());
  // The first progress entry counts 0 of the 5 files in the copy plan.
  EXPECT_EQ((*progress[0])["files"], "0/5");
  EXPECT_EQ((*progress[0])["text"].rfind("0 / 5 files, 0 / ", 0), 0u) << (*progress[0])["text"];
}

}  // namespace
}  // namespace qd::testing
