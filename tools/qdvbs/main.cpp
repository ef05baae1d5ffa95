// qdvbs: runs a VBScript file the way the Windows console script host does.
//
//   qdvbs script.vbs [arguments...]
//
// The script sees WScript (Echo, StdOut, StdErr, Arguments, Quit, ScriptName,
// ScriptFullName, CreateObject, Sleep) and can create the platform's classes
// (Scripting.Dictionary, Scripting.FileSystemObject, ADODB.*, VBScript.RegExp,
// MSScriptControl.ScriptControl). A script error prints
// "path(line, column) source: description" to stderr.
// QD_FIXED_NOW="2024-03-07 10:30:00" fixes the clock for the run; QD_VBS_COMPILED=1 runs
// procedures on the engine's compiled tier (off by default).
//
// Exit status: the script's WScript.Quit code, else 0; 1 a script error or a
// script file that cannot be read (missing, not a regular file, over 4 MiB); 2 usage (no script, QD_FIXED_NOW not a
// date) or an untrusted machine prefix.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/bounded_file.h"
#include "platform/ado/register.h"
#include "platform/automation/create_object.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"
#include "platform/os/prefix.h"
#include "platform/regexp/regexp.h"
#include "platform/scripting/register.h"
#include "platform/vbscript/engine.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/script_control.h"

namespace {

using qd::Args;
using qd::Variant;

// Turns a value into the text that Echo and the stream writes print. An object is first reduced to
// its default value. Null prints as the word "Null", and an array raises Type mismatch instead of
// being printed.
std::string text(const Variant& v) {
  Variant value = v.IsObject() ? v.ValueOf() : v;
  if (value.IsNull()) return "Null";
  if (value.IsArray()) qd::RaiseError(qd::err::TypeMismatch);
  return value.ToString();
}

// A write-only TextStream over a C stream, used as WScript.StdOut and WScript.StdErr. Close does
// nothing, so the stream stays usable for later writes and for Echo.
class TextStreamOut : public qd::Object {
 public:
  explicit TextStreamOut(FILE* f) : f_(f) {}
  const qd::ClassInfo* Class() const override {
    // Built once on first use and shared by every instance.
    static const qd::ClassInfo info =
        qd::ClassBuilder<TextStreamOut>("TextStream")
            .Method("Write", [](TextStreamOut& s, Args a) { s.put(text(a[0])); }, {1, 1})
            .Method("WriteLine", [](TextStreamOut& s, Args a) { s.put((a.Has(0) ? text(a[0]) : "") + "\n"); }, {0, 1})
            .Method("WriteBlankLines",
                    [](TextStreamOut& s, Args a) { s.put(std::string(static_cast<size_t>(a[0].ToLong()), '\n')); },
                    {1, 1})
            .Method("Close", [](TextStreamOut&) {})
            .Build();
    return &info;
  }
  // Flushes after each write, so stdout and stderr text comes out in the order the script wrote
  // it, and before any error line that main prints.
  void put(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f_);
    std::fflush(f_);
  }

 private:
  FILE* f_;
};

class ArgumentsObject : public qd::Object {
 public:
  explicit ArgumentsObject(std::vector<std::string> args) : args_(std::move(args)) {}
  // Count and Length both give the number of arguments after the script path. Item takes a
  // zero-based index: with two arguments, Item(1) is the second one, and Item(2) or Item(-1)
  // raises Subscript out of range.
  const qd::ClassInfo* Class() const override {
    static const qd::ClassInfo info = qd::ClassBuilder<ArgumentsObject>("Arguments")
                                          .Get("Count", [](ArgumentsObject& a) { return Variant(a.args_.size()); })
                                          .Get("Length", [](ArgumentsObject& a) { return Variant(a.args_.size()); })
                                          .Get("Item",
                                               [](ArgumentsObject& a, Args x) {
                                                 int32_t i = x[0].ToLong();
                                                 if (i < 0 || static_cast<size_t>(i) >= a.args_.size())
                                                   qd::RaiseError(qd::err::SubscriptOutOfRange);
                                                 return Variant(a.args_[static_cast<size_t>(i)]);
                                               },
                                               {1, 1})
                                          .Default()
                                          .Build();
    return &info;
  }
  // Copies the argument strings into a new vector of Variants, so For Each walks them in
  // command-line order.
  qd::Ref<qd::Enumerator> NewEnum() override {
    std::vector<Variant> items(args_.begin(), args_.end());
    return qd::Ref<qd::Enumerator>(new qd::VectorEnumerator(std::move(items)));
  }

 private:
  std::vector<std::string> args_;
};

// The WScript object the script sees. It holds the script's full path, the stdout and stderr
// streams and the arguments. main creates it once and adds it to the engine before any code runs.
class WScriptObject : public qd::Object {
 public:
  WScriptObject(std::string fullName, std::vector<std::string> args)
      : fullName_(std::move(fullName)),
        out_(new TextStreamOut(stdout)),
        err_(new TextStreamOut(stderr)),
        args_(new ArgumentsObject(std::move(args))) {}

  const qd::ClassInfo* Class() const override {
    static const qd::ClassInfo info =
        qd::ClassBuilder<WScriptObject>("WScript")
            .Method("Echo",
                    [](WScriptObject& w, Args a) {
                      // Joins the arguments with single spaces. A missing argument adds no text
                      // but keeps its separator, so WScript.Echo 1,,3 prints "1  3": after "1"
                      // comes a space for the missing item, then another space and "3".
                      std::string line;
                      for (size_t i = 0; i < a.size(); ++i) {
                        if (i) line += ' ';
                        if (!a[i].IsMissing()) line += text(a[i]);
                      }
                      w.out_->put(line + "\n");
                    },
                    {0, -1})
            .Get("StdOut", &WScriptObject::out_)
            .Get("StdErr", &WScriptObject::err_)
            .Get("Arguments", &WScriptObject::args_)
            .Get("ScriptName",
                 [](WScriptObject& w) { return Variant(std::filesystem::path(w.fullName_).filename().string()); })
            .Get("ScriptFullName", &WScriptObject::fullName_)
            .Get("Name", [](WScriptObject&) { return Variant("Windows Script Host"); })
            .Get("Version", [](WScriptObject&) { return Variant("5.8"); })
            .Method("Quit", [](WScriptObject&, Args a) { throw qd::vbs::ScriptQuit(a.Has(0) ? a[0].ToLong() : 0); },
                    {0, 1})
            .Method(
                "Sleep",
                [](WScriptObject&, Args a) { std::this_thread::sleep_for(std::chrono::milliseconds(a[0].ToLong())); },
                {1, 1})
            .Method("CreateObject", [](WScriptObject&, Args a) { return Variant(qd::CreateObject(a[0].ToString())); },
                    {1, 2})
            .Build();
    // Quit throws ScriptQuit rather than returning, so the script stops at once and main turns the
    // code into the exit status; with no argument the code is 0.
    return &info;
  }

 private:
  std::string fullName_;
  qd::Ref<TextStreamOut> out_;
  qd::Ref<TextStreamOut> err_;
  qd::Ref<ArgumentsObject> args_;
};

}  // namespace

// The script is held whole with its syntax tree and compiled form, up to about 65 bytes
// for each byte of a script of short statements (bench/readers/run); a larger file is refused.
constexpr std::uintmax_t kMaxScriptBytes = 4u << 20;

constexpr const char* kUsage =
    "Usage: qdvbs SCRIPT.vbs [ARGUMENTS...]\n"
    "       qdvbs --help | -h\n"
    "Runs a VBScript file as the console script host does: WScript.Echo, WScript.Arguments,\n"
    "WScript.Quit, CreateObject of the platform's classes and of registered components.\n"
    "QD_FIXED_NOW=\"YYYY-MM-DD HH:MM:SS\" fixes the clock; QD_PREFIX names the machine prefix;\n"
    "QD_VBS_COMPILED=1 runs procedures on the engine's compiled tier.\n"
    "Exit status: the script's WScript.Quit code, else 0; 1 a script error or a script file\n"
    "that cannot be read (missing, not a regular file, over 4 MiB); 2 usage (no script given, QD_FIXED_NOW not a date) "
    "or a machine\n"
    "prefix that cannot be trusted.\n";

// The order matters: arguments first, then the machine prefix, then reading the script, then
// registering the classes. The clock and tier are set and WScript is added before any script code
// runs.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  // Help is recognised only as the first argument; later arguments always go to the script.
  if (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (const std::string problem = qd::os::MachinePrefixProblem(); !problem.empty()) {
    std::fprintf(stderr, "qdvbs: %s\n", problem.c_str());
    return 2;
  }
  std::error_code ec;
  // The absolute, normalized path becomes ScriptFullName and starts every error line. If it cannot
  // be made absolute, the argument is used as given.
  std::string fullName = std::filesystem::absolute(argv[1], ec).lexically_normal().string();
  if (ec) fullName = argv[1];
  std::string source;
  // A missing or unreadable file gets the plain "cannot open" message. Any other refusal, such as
  // a file over kMaxScriptBytes or one that is not a regular file, gets the detailed description
  // instead.
  if (const qd::FileReadResult read = qd::ReadBoundedFile(argv[1], kMaxScriptBytes, source); !read.ok()) {
    if (read.status == qd::FileReadStatus::Missing || read.status == qd::FileReadStatus::Failed)
      std::fprintf(stderr, "qdvbs: cannot open script file \"%s\"\n", argv[1]);
    else
      std::fprintf(stderr, "qdvbs: %s\n",
                   qd::DescribeFileRead(read, "the script file", argv[1], kMaxScriptBytes).c_str());
    return 1;
  }

  // Everything a script may create by name.
  qd::vbs::RegisterScriptControl();
  // Registered before the engine runs any code, so CreateObject in the script and
  // WScript.CreateObject can find these classes by name.
  qd::RegisterRegExpClass();
  qd::scripting::RegisterScriptingClasses();
  qd::ado::RegisterAdoClasses();
  qd::vbs::Engine engine;
  // An empty QD_FIXED_NOW counts as unset. A parsed value is captured once, and the clock returns
  // that same time on every call for the whole run.
  if (const char* fixed = std::getenv("QD_FIXED_NOW"); fixed && *fixed) {
    double now;
    if (!qd::TryParseOleDate(fixed, now)) {
      std::fprintf(stderr, "qdvbs: QD_FIXED_NOW is not a date: \"%s\"\n", fixed);
      return 2;
    }
    engine.setClock([now] { return now; });
  }
  // Only the exact value "1" turns the compiled tier on; any other value leaves it off.
  if (const char* compiled = std::getenv("QD_VBS_COMPILED"); compiled && std::string_view(compiled) == "1")
    engine.setCompiledTier(true);
  // Everything after the script path is passed to the script unchanged.
  std::vector<std::string> args(argv + 2, argv + argc);
  engine.addObject("WScript", qd::Ref<qd::Object>(new WScriptObject(fullName, std::move(args))));
  try {
    // Runs the script's top-level code. WScript.Quit ends the run through the first catch, and its
    // code becomes the exit status.
    engine.addCode(source);
  } catch (const qd::vbs::ScriptQuit& quit) {
    return quit.exitCode;
  } catch (const qd::vbs::ScriptError& e) {
    // Flushes anything still buffered on stdout, so it appears before the error line that follows
    // on stderr.
    std::fflush(stdout);
    // The console host names what the error is about: "...: 'Foo'".
    std::string name = e.name().empty() ? std::string() : ": '" + e.name() + "'";
    std::fprintf(stderr, "%s(%d, %d) %s: %s%s\n", fullName.c_str(), e.line(), e.column(), e.info().source.c_str(),
                 e.info().description.c_str(), name.c_str());
    return 1;
  }
  return 0;
}
