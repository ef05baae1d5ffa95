// Components created by program identifier through the machine's registry:
// regsvr32 registers the built libraries into a temporary prefix, scripts
// create their objects, and every way of failing gives 429 and a log line.
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/automation/component_loader.h"
#include "platform/automation/create_object.h"
#include "platform/os/application_log.h"
#include "platform/os/prefix_setup.h"
#include "platform/os/registry.h"
#include "platform/os/win32_errors.h"
#include "platform/vbscript/engine.h"
#include "tests/support/error_number.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_prefix.h"

// The environment of this process, which RunProgram copies into the child's environment.
extern char** environ;

namespace qd {
namespace {

// The build folder, passed in as a macro. The component library and three fixture libraries used
// below are found under it.
const std::string kBinary = QD_BINARY_DIR;
const std::string kLibrary = kBinary + "/bin/libqdsql10.so";
const std::string kNoEntry = kBinary + "/tests/fixtures/libqd_fixture_no_entry.so";
const std::string kFailing = kBinary + "/tests/fixtures/libqd_fixture_failing.so";
const std::string kMarker = kBinary + "/tests/fixtures/libqd_fixture_marker.so";

// exitCode stays -1 when the program could not be started or did not exit normally.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program of the build with the prefix in its environment (no shell).
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const testing::TempPrefix& prefix) {
  // Output and errors go to fixed files in the prefix, truncated on each run, and are read back
  // once the child ends.
  const std::string outFile = (prefix.path() / "run.out").string(), errFile = (prefix.path() / "run.err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv and envp point into these strings through data(), so the string vectors must not change
  // after the pointer vectors are built.
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // QD_PREFIX is put first and any inherited QD_PREFIX is skipped, so the child always sees this
  // prefix. rfind(..., 0) == 0 tests whether an entry begins with the name.
  std::vector<std::string> envStrings = {"QD_PREFIX=" + prefix.path().string()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("QD_PREFIX=", 0) != 0) envStrings.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome run;
  // posix_spawn takes the program as a path and does no PATH search; waitpid blocks until the
  // child ends.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = testing::ReadFileText(outFile);
  run.err = testing::ReadFileText(errFile);
  return run;
}

Outcome Regsvr32(const std::vector<std::string>& args, const testing::TempPrefix& prefix) {
  return RunProgram(kBinary + "/bin/regsvr32", args, prefix);
}

// A temporary prefix that the component libraries see too: they carry their
// own copy of the platform and find the prefix through the environment.
class ActivationTest : public ::testing::Test {
 protected:
  // The prefix is set in this process's own environment because the component libraries read it
  // from there. The old value is kept so TearDown can restore or remove it.
  void SetUp() override {
    const char* old = std::getenv("QD_PREFIX");
    if (old) oldPrefix_ = old;
    hadPrefix_ = old != nullptr;
    setenv("QD_PREFIX", prefix_.path().c_str(), 1);
    // Application log events are captured so tests can check what a failure logged; clearing them
    // drops events left by earlier tests.
    os::CaptureApplicationLog(true);
    os::ClearCapturedApplicationEvents();
  }
  void TearDown() override {
    os::CaptureApplicationLog(false);
    if (hadPrefix_) setenv("QD_PREFIX", oldPrefix_.c_str(), 1);
    else unsetenv("QD_PREFIX");
  }

  std::string LogText() const {
    std::string text;
    for (const auto& event : os::CapturedApplicationEvents()) text += event.text + "\n";
    return text;
  }

  bool HasKey(const std::string& path) const {
    os::RegistryKey key;
    return os::Registry::Machine()->OpenKey(path, key) == os::ERROR_SUCCESS;
  }

  // Returns "<no key>", "<no value>" or "<not text>" instead of failing, so a failed EXPECT_EQ
  // shows which step of the lookup went wrong.
  std::string DefaultOf(const std::string& path) const {
    os::RegistryKey key;
    os::RegistryValue value;
    if (os::Registry::Machine()->OpenKey(path, key) != os::ERROR_SUCCESS) return "<no key>";
    if (key.QueryValue("", value) != os::ERROR_SUCCESS) return "<no value>";
    return value.AsString().value_or("<not text>");
  }

  testing::TempPrefix prefix_;
  std::string oldPrefix_;
  bool hadPrefix_ = false;
};

// The script creates the collection by program identifier, adds two conditions and echoes its type
// name and count. A working activation therefore prints "CQdExpressionCol 2".
constexpr const char* kScript =
    "Set conditions = CreateObject(\"QdSQL10.CQdExpressionCol\")\n"
    "conditions.Add 4, \"=\", \"Open\", \"\"\n"
    "conditions.Add 9, \"=\", \"IT\", \"\"\n"
    "WScript.Echo TypeName(conditions) & \" \" & conditions.Count\n";

TEST_F(ActivationTest, RegisterCreateFromScriptUnregisterAndCreateAgain) {
  const std::string script = (prefix_.path() / "create.vbs").string();
  prefix_.write("create.vbs", kScript);
  // With /s, a successful registration writes nothing to either stream.
  Outcome registered = Regsvr32({"/s", kLibrary}, prefix_);
  ASSERT_EQ(registered.exitCode, 0) << registered.err;
  EXPECT_EQ(registered.out + registered.err, "");

  // The class keys the platform's registration writes.
  const std::string clsid = DefaultOf("HKCR\\QdSQL10.CQdExpressionCol\\CLSID");
  EXPECT_EQ(clsid, "{974B9504-96D3-46F6-A0DA-A6645C0B1E0A}");
  EXPECT_EQ(DefaultOf("HKCR\\QdSQL10.CQdExpressionCol\\CurVer"), "QdSQL10.CQdExpressionCol.1");
  EXPECT_EQ(DefaultOf("HKCR\\QdSQL10.CQdExpressionCol.1\\CLSID"), clsid);
  EXPECT_EQ(DefaultOf("HKCR\\CLSID\\" + clsid + "\\ProgID"), "QdSQL10.CQdExpressionCol.1");
  EXPECT_EQ(DefaultOf("HKCR\\CLSID\\" + clsid + "\\VersionIndependentProgID"), "QdSQL10.CQdExpressionCol");
  const std::string server = DefaultOf("HKCR\\CLSID\\" + clsid + "\\InprocServer32");
  // The server is recorded as a path on drive Z: and ends in \bin\libqdsql10.so.
  EXPECT_EQ(server.substr(0, 3), "Z:\\");
  EXPECT_TRUE(server.ends_with("\\bin\\libqdsql10.so")) << server;
  os::RegistryKey key;
  os::RegistryValue threading;
  ASSERT_EQ(os::Registry::Machine()->OpenKey("HKCR\\CLSID\\" + clsid + "\\InprocServer32", key), os::ERROR_SUCCESS);
  ASSERT_EQ(key.QueryValue("ThreadingModel", threading), os::ERROR_SUCCESS);
  EXPECT_EQ(threading.AsString(), "Apartment");
  EXPECT_TRUE(HasKey("HKCR\\QdSQL10.CQdSQLEngine\\CLSID"));

  Outcome created = RunProgram(kBinary + "/bin/qdvbs", {script}, prefix_);
  EXPECT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(created.out, "CQdExpressionCol 2\n");

  // The flag may follow the file name. Without /s, the success message goes to stdout.
  Outcome unregistered = Regsvr32({kLibrary, "/u"}, prefix_);
  ASSERT_EQ(unregistered.exitCode, 0) << unregistered.err;
  EXPECT_EQ(unregistered.out, "DllUnregisterServer in " + kLibrary + " succeeded.\n");
  EXPECT_FALSE(HasKey("HKCR\\QdSQL10.CQdExpressionCol"));
  EXPECT_FALSE(HasKey("HKCR\\QdSQL10.CQdExpressionCol.1"));
  EXPECT_FALSE(HasKey("HKCR\\CLSID\\" + clsid));

  // With the keys removed, the same script ends with exit code 1 and the "can't create object"
  // error.
  Outcome again = RunProgram(kBinary + "/bin/qdvbs", {script}, prefix_);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("ActiveX component can't create object"), std::string::npos) << again.err;
}

// The registry entries of one class that point at `server`.
std::string ClassEntries(const std::string& progId, const std::string& server) {
  const std::string clsid = "{0F4E1D6B-5E0C-4C59-9D55-3A5F6C1B2E77}";
  return "REGEDIT4\n[HKEY_CLASSES_ROOT\\" + progId + "\\CLSID]\n@=\"" + clsid + "\"\n[HKEY_CLASSES_ROOT\\CLSID\\" +
         clsid + "\\InprocServer32]\n@=\"" + server + "\"\n";
}

// A host path as a .reg string holds it (backslashes doubled).
std::string Escaped(const std::string& path) {
  // For example, C:\a\b.so becomes C:\\a\\b.so, while a host path with only forward slashes comes
  // out unchanged.
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

TEST_F(ActivationTest, EveryFailureRaises429AndLogsWhy) {
  // A text file given a .so name, used for the "not a library" case.
  const std::string notALibrary = prefix_.write("notes.so", "just text\n").string();
  // A library without the entry point is found out before it is loaded: its constructor
  // (which writes this file) never runs.
  const std::string markerFile = (prefix_.path() / "marker-loaded").string();
  // The marker fixture's constructor writes the file named here, so the file's presence shows
  // whether a library was loaded.
  setenv("QD_MARKER_FILE", markerFile.c_str(), 1);
  struct Case {
    const char* name;
    std::string registry;
    std::string logged;
  };
  // Each case gives the registry text and part of the expected log line. The cases are: no CLSID
  // key, a file that does not exist, a library without DllGetClassObject, one that has no class
  // object, and a file that is not a library.
  const Case cases[] = {
      {"unregistered name", "REGEDIT4\n", "Class not registered (no HKEY_CLASSES_ROOT\\Test.Thing\\CLSID)"},
      {"missing file", ClassEntries("Test.Thing", "C:\\\\Program Files\\\\Gone\\\\gone.so"),
       "The specified module could not be found. (C:\\Program Files\\Gone\\gone.so"},
      {"no entry point", ClassEntries("Test.Thing", kNoEntry),
       "The specified procedure could not be found. (" + kNoEntry + ": " + kNoEntry +
           " has no entry point DllGetClassObject)"},
      {"no class object", ClassEntries("Test.Thing", kFailing), "has no class object for {0F4E1D6B"},
      {"not a library", ClassEntries("Test.Thing", Escaped(notALibrary)),
       notALibrary + " is not a valid Win32 application. (" + notALibrary + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the prefix registry and clears the log, so exactly one event must come
    // from this CreateObject.
    prefix_.write("system.reg", c.registry);
    os::ClearCapturedApplicationEvents();
    EXPECT_EQ(testing::ErrorNumberOf([] { CreateObject("Test.Thing"); }), 429);
    const auto events = os::CapturedApplicationEvents();
    ASSERT_EQ(events.size(), 1u) << LogText();
    EXPECT_EQ(events[0].type, os::kEventError);
    EXPECT_TRUE(events[0].text.starts_with("CreateObject(\"Test.Thing\"): ")) << events[0].text;
    EXPECT_NE(events[0].text.find(c.logged), std::string::npos) << events[0].text;
    // The logged message must have its "%1" placeholder filled in.
    EXPECT_EQ(events[0].text.find("%1"), std::string::npos) << events[0].text;
  }
  EXPECT_FALSE(std::filesystem::exists(markerFile));
  // regsvr32 does not load it either.
  EXPECT_EQ(Regsvr32({"/s", kNoEntry}, prefix_).exitCode, 4);
  EXPECT_FALSE(std::filesystem::exists(markerFile));
  unsetenv("QD_MARKER_FILE");
}

TEST_F(ActivationTest, TwoScriptEnginesShareTheLibraryLoadedOnce) {
  ASSERT_EQ(Regsvr32({"/s", kLibrary}, prefix_).exitCode, 0);
  // Two engines run in one process. Each has its own "list" variable, but both create objects from
  // the same loaded library.
  vbs::Engine first, second;
  first.addCode("Set list = CreateObject(\"QdSQL10.CQdExpressionCol\")\nlist.Add 4, \"=\", \"Open\", \"\"");
  second.addCode(
      "Set list = CreateObject(\"QdSQL10.CQdExpressionCol\")\nlist.Add 1, \">\", 5, \"\"\nlist.Add 2, \"<\", 9, \"\"\n"
      "Set statement = CreateObject(\"QdSQL10.CQdSQLStatement\")");
  EXPECT_EQ(first.eval("list.Count").ToLong(), 1);
  EXPECT_EQ(second.eval("list.Count").ToLong(), 2);
  EXPECT_EQ(second.eval("TypeName(statement)").ToString(), "CQdSQLStatement");
  // Objects of the library cross engines: one engine's list is appended to the other's.
  second.addObject("firstList", first.eval("list").ToObject());
  second.executeStatement("list.AppendExpressionCol firstList");
  EXPECT_EQ(second.eval("list.Count").ToLong(), 3);
  // Only one libqdsql10.so appears among the loaded libraries, although two engines created
  // objects from it.
  auto libraries = LoadedComponentLibraries();
  EXPECT_EQ(std::count_if(libraries.begin(), libraries.end(),
                          [](const std::string& path) { return path.ends_with("/libqdsql10.so"); }),
            1);
}

TEST_F(ActivationTest, Regsvr32ExitCodesAndMessages) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string errStart;
  };
  const std::string missing = "C:\\Program Files\\Gone\\gone.so";
  // Across these cases the exit codes are 0 for success, 1 for a bad command line, 3 for a module
  // not loaded, 4 for an entry point not found and 5 for an entry point that returned failure. /s
  // silences both streams, and "-U" is accepted like "/u".
  const Case cases[] = {
      {"missing file",
       {missing},
       3,
       "",
       "The module \"" + missing +
           "\" failed to load.\n\nMake sure the binary is stored at the specified path or debug it to check for "
           "problems with the binary or dependent .DLL files.\n\nThe specified module could not be found.\n"},
      {"silent missing file", {"/s", missing}, 3, "", ""},
      {"no entry point",
       {kNoEntry},
       4,
       "",
       "The module \"" + kNoEntry +
           "\" was loaded but the entry-point DllRegisterServer was not found.\n\nMake sure that \"" + kNoEntry +
           "\" is a valid DLL or OCX file and then try again.\n"},
      {"failing registration",
       {kFailing},
       5,
       "",
       "The module \"" + kFailing +
           "\" was loaded but the call to DllRegisterServer failed with error code 0x80004005.\n\nFor more "
           "information about this problem, search online using the error code as a search term.\n"},
      {"failing unregistration",
       {"-U", kFailing},
       5,
       "",
       "The module \"" + kFailing + "\" was loaded but the call to DllUnregisterServer failed"},
      {"install without DllInstall",
       {"/i:x", kLibrary},
       4,
       "",
       "The module \"" + kLibrary + "\" was loaded but the entry-point DllInstall was not found."},
      {"register", {kLibrary}, 0, "DllRegisterServer in " + kLibrary + " succeeded.\n", ""},
      {"silent unregister", {"/s", "/u", kLibrary}, 0, "", ""},
      {"no file", {"/s"}, 1, "", ""},
      {"no file, not silent", {"/u"}, 1, "", "To register a module, you must provide a binary name.\n"},
      {"unknown flag", {"/x", kLibrary}, 1, "", "Unrecognized flag: /x\nUsage: regsvr32"},
      // A host path right under the root is a path, not a flag.
      {"root path", {"/nonexistent.so"}, 3, "", "The module \"/nonexistent.so\" failed to load."},
      {"silent root path", {"/s", "/nonexistent.so"}, 3, "", ""},
      {"/n without /i", {"/n", kLibrary}, 1, "", "The /n option can be used only with /i."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = Regsvr32(c.args, prefix_);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    // An empty errStart requires empty stderr. Otherwise only the start of stderr is compared,
    // leaving the rest free.
    if (c.errStart.empty()) EXPECT_EQ(run.err, "");
    else EXPECT_TRUE(run.err.starts_with(c.errStart)) << run.err;
  }
}

// The prefix set-up puts the registration tool where the platform has it; the
// setup's command line ("...\regsvr32.exe /s "<library>"") runs it directly.
TEST_F(ActivationTest, PrefixRegistrationToolRegistersTheLibrary) {
  // Setting up the prefix creates drive_c/windows/system32/regsvr32.exe as a symlink to the built
  // tool, so running that .exe path registers the library.
  ASSERT_EQ(os::InitializeMachinePrefix(), os::ERROR_SUCCESS);
  const auto tool = prefix_.path() / "drive_c/windows/system32/regsvr32.exe";
  ASSERT_TRUE(std::filesystem::is_symlink(tool));
  EXPECT_EQ(std::filesystem::read_symlink(tool), std::filesystem::path(kBinary) / "bin" / "regsvr32");
  Outcome run = RunProgram(tool.string(), {"/s", kLibrary}, prefix_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(HasKey("HKCR\\QdSQL10.CQdSQLEngine\\CLSID"));
}

// A library is loaded only from a full path whose file and folders nobody but root or the
// user running can write; anything else is refused before it is opened (the marker
// library's constructor would write its file), with 429 and the reason in the log.
TEST_F(ActivationTest, UntrustedLibrariesAreRefusedBeforeTheyAreLoaded) {
  namespace fs = std::filesystem;
  const fs::path markerFile = prefix_.path() / "marker-loaded";
  setenv("QD_MARKER_FILE", markerFile.c_str(), 1);
  const fs::path libs = prefix_.path() / "libs";
  // Each case gets its own copy: a library once loaded stays loaded.
  auto copy = [&](const std::string& folder, const std::string& name, fs::perms folderMode) {
    // Creates the folder, sets its mode and copies the marker library into it under the given
    // name, replacing any earlier copy.
    fs::create_directories(libs / folder);
    fs::permissions(libs / folder, folderMode);
    fs::copy_file(kMarker, libs / folder / name, fs::copy_options::overwrite_existing);
    return libs / folder / name;
  };
  // open is mode 0777; normal is 0755, writable only by the owner.
  const fs::perms open = fs::perms::all;
  const fs::perms normal = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  // The copies are a relative name, a copy in a 0777 folder, a 0777 file, a group-writable file, a
  // file owned by uid 65534, a folder owned by uid 65534 and a symlink into the 0777 folder.
  const fs::path relative = copy("cwd", "marker.so", normal);
  const fs::path inOpenFolder = copy("open", "marker.so", open);
  const fs::path openFile = copy("plain", "open-marker.so", normal);
  fs::permissions(openFile, open);
  const fs::path groupFile = copy("plain", "group-marker.so", normal);
  fs::permissions(groupFile, fs::perms::group_write, fs::perm_options::add);
  const fs::path foreignFile = copy("plain", "foreign-marker.so", normal);
  ASSERT_EQ(::chown(foreignFile.c_str(), 65534, 65534), 0);
  const fs::path foreignFolder = copy("foreign", "marker.so", normal);
  ASSERT_EQ(::chown((libs / "foreign").c_str(), 65534, 65534), 0);
  const fs::path link = libs / "plain" / "link-marker.so";
  // The symlink sits in an acceptable folder but points into one that is not. The expected log
  // names the target's folder, so the checks follow the link.
  fs::create_symlink(inOpenFolder, link);
  // Below /tmp (sticky, so only an entry's owner can replace it) and below the build tree.
  const fs::path nested = copy("deep/er", "marker.so", normal);
  // deep is made 0777 with the sticky bit. The library below it must still load, so a sticky
  // folder writable by others passes the check.
  fs::permissions(libs / "deep", open | fs::perms::sticky_bit);

  struct Case {
    std::string server;
    std::string logged;
  } cases[] = {
      {"marker.so", "\"marker.so\" is not a full path"},
      {"C:marker.so", "\"C:marker.so\" is not a full path"},
      {inOpenFolder.string(), (libs / "open").string() + " is writable by others"},
      {openFile.string(), openFile.string() + " is writable by others"},
      {groupFile.string(), groupFile.string() + " is writable by its group"},
      {foreignFile.string(), foreignFile.string() + " is owned by user 65534, neither root nor the user running"},
      {foreignFolder.string(), (libs / "foreign").string() + " is owned by user 65534"},
      {link.string(), (libs / "open").string() + " is writable by others"},
  };
  const fs::path before = fs::current_path();
  // The working folder is changed so the relative name points at an existing copy; it is restored
  // after the loop.
  fs::current_path(libs / "cwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    prefix_.write("system.reg", ClassEntries("Test.Thing", Escaped(c.server)));
    os::ClearCapturedApplicationEvents();
    EXPECT_EQ(testing::ErrorNumberOf([] { CreateObject("Test.Thing"); }), 429);
    EXPECT_FALSE(fs::exists(markerFile));
    const auto events = os::CapturedApplicationEvents();
    ASSERT_EQ(events.size(), 1u) << LogText();
    // Each refusal is logged as "Access is denied." followed by its reason.
    EXPECT_NE(events[0].text.find("Access is denied."), std::string::npos) << events[0].text;
    EXPECT_NE(events[0].text.find(c.logged), std::string::npos) << events[0].text;
  }
  fs::current_path(before);

  // regsvr32 refuses such a library with the same reason.
  Outcome run = Regsvr32({inOpenFolder.string()}, prefix_);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("Access is denied.\nnot loaded: " + (libs / "open").string() + " is writable by others"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(markerFile));

  // A library in a sticky folder is loaded (its entry point then fails).
  prefix_.write("system.reg", ClassEntries("Test.Thing", nested.string()));
  EXPECT_EQ(testing::ErrorNumberOf([] { CreateObject("Test.Thing"); }), 429);
  // The marker file shows that the library was actually loaded, although CreateObject still gives
  // 429.
  EXPECT_TRUE(fs::exists(markerFile));
  unsetenv("QD_MARKER_FILE");
}

// A user without a home folder (HOME unset, no password entry) used to get the shared
// /tmp/.qdprefix, which anyone can create first with a registry naming their library. Now
// the program stops with a clear error unless QD_PREFIX is set, and nothing is loaded.
TEST_F(ActivationTest, ProgramWithoutAHomeFolderRefusesTheSharedPrefix) {
  namespace fs = std::filesystem;
  // Running as a user with no password entry needs a change of uid, so this test needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a program as a user without a password entry";
  // Searches upward from 54321 for a uid that has no password entry.
  uid_t stranger = 54321;
  while (::getpwuid(stranger)) ++stranger;
  const fs::path planted = "/tmp/.qdprefix";
  // The test is skipped when the folder already exists, because it removes the folder at the end.
  if (fs::exists(planted)) GTEST_SKIP() << planted << " exists already";
  fs::create_directories(planted);
  // The registry there maps Evil.Thing to the marker library, so any load of it would create the
  // marker file.
  testing::WriteFileText(planted / "system.reg", ClassEntries("Evil.Thing", Escaped(kMarker)));
  // A folder the stranger can use: the script, its output and the marker's file.
  const fs::path work = prefix_.path() / "stranger";
  fs::create_directories(work);
  // The work folder is opened to all, and the prefix folder is made searchable, so the other user
  // can reach the script and write its output.
  fs::permissions(work, fs::perms::all);
  fs::permissions(prefix_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  testing::WriteFileText(work / "evil.vbs", "Set x = CreateObject(\"Evil.Thing\")\n");
  const std::string markerFile = (work / "marker-loaded").string();
  const std::string qdvbs = kBinary + "/bin/qdvbs", script = (work / "evil.vbs").string();
  // The child's whole environment is these two entries, with no HOME and no QD_PREFIX.
  const std::string markerEnv = "QD_MARKER_FILE=" + markerFile, pathEnv = "PATH=/usr/bin:/bin";
  char* argv[] = {const_cast<char*>(qdvbs.c_str()), const_cast<char*>(script.c_str()), nullptr};
  char* envp[] = {const_cast<char*>(markerEnv.c_str()), const_cast<char*>(pathEnv.c_str()), nullptr};
  // The file is opened before the fork so the child can still write to it after giving up root.
  const int err = ::open((work / "run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(err, 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(err, 2);
    // setgid must come before setuid, because once the uid is no longer root the group can no
    // longer be changed. 127 marks a failed switch or exec.
    if (::setgid(stranger) != 0 || ::setuid(stranger) != 0) ::_exit(127);
    ::execve(argv[0], argv, envp);
    ::_exit(errno == EACCES ? 126 : 127);
  }
  ::close(err);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The planted folder is removed right after the child ends, before any check that could return
  // early.
  fs::remove_all(planted);
  // A build inside a folder only root may enter (a clone in /root) is out of the stranger's reach.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 126)
    GTEST_SKIP() << "a user without a password entry cannot reach " << qdvbs;
  EXPECT_FALSE(fs::exists(markerFile));
  // The expected result is exit code 2, a message naming the missing home folder with the hint to
  // set QD_PREFIX, and no marker file.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  const std::string errText = testing::ReadFileText(work / "run.err");
  EXPECT_NE(errText.find("qdvbs: There is no home folder"), std::string::npos) << errText;
  EXPECT_NE(errText.find("set QD_PREFIX"), std::string::npos) << errText;
}

// An object on another machine is never made here: a server name that is not this machine
// raises 462; this machine's own names create the object as without one.
TEST_F(ActivationTest, CreateObjectOnAnotherServerRaises462) {
  // The factory returns an empty Ref, so a creation that reaches it fails with 429. That tells the
  // local names apart from the 462 cases.
  RegisterClass("Test.Local", [] { return Ref<Object>(); });
  // A plain name, a UNC-style name, an IP address and a domain name all count as another machine,
  // both from C++ and from a script.
  for (const char* server : {"faraway", "\\\\faraway", "10.1.2.3", "db.example.com"}) {
    EXPECT_EQ(testing::ErrorNumberOf([&] { CreateObject("Test.Local", server); }), 462) << server;
    vbs::Engine engine;
    EXPECT_EQ(testing::ErrorNumberOf(
                  [&] { engine.addCode(std::string("Set x = CreateObject(\"Test.Local\", \"") + server + "\")"); }),
              462)
        << server;
  }
  char host[256] = {0};
  // The buffer starts zero-filled and one byte is held back, so the name stays terminated even if
  // it is cut.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  // An empty name, ".", LOCALHOST in capitals and this host's own name all reach the local
  // factory.
  for (std::string server : {std::string(), std::string("."), std::string("LOCALHOST"), std::string(host)})
    EXPECT_EQ(testing::ErrorNumberOf([&] { CreateObject("Test.Local", server); }), 429) << server;
  UnregisterClass("Test.Local");
}

// The README's example: a script builds a condition list with the library and
// has it solve the WHERE clause for the helpdesk project.
TEST_F(ActivationTest, ExampleScriptSolvesAWhereClauseForTheHelpdeskProject) {
  // One regsvr32 call registers both libraries the example script uses.
  ASSERT_EQ(Regsvr32({"/s", kLibrary, kBinary + "/bin/libqddbtools404.so"}, prefix_).exitCode, 0);
  const char* source = std::getenv("QD_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  Outcome run = RunProgram(kBinary + "/bin/qdvbs",
                           {std::string(source) + "/examples/helpdesk/scripts/where-clause.vbs",
                            kBinary + "/examples/helpdesk/helpdesk.json"},
                           prefix_);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The joins in the FROM clause are separated by CR LF inside the statement, while the lines the
  // script prints end in LF.
  EXPECT_EQ(run.out,
            "Conditions:\n"
            "  0: field 4 = Open And\n"
            "  1: field 9 = IT \n"
            "FROM ( ( [tblDts] LEFT JOIN [Def].[tblStatus] AS [tblStatus] ON [tblDts].[nStatus] = [tblStatus].[nID] ) "
            "\r\nLEFT JOIN [Users].[tblUser] AS [tblUser] ON [tblDts].[nUserID] = [tblUser].[nID] ) \r\n"
            "LEFT JOIN [Users].[tblDept] AS [tblDept] ON [tblUser].[nDeptID] = [tblDept].[nID]\n"
            "WHERE [tblStatus].[tName] = 'Open' And [tblDept].[tName] = 'IT' \n");
}

}  // namespace
}  // namespace qd
