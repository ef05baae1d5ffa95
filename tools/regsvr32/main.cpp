// regsvr32: calls the registration entry points of component libraries.
//
//   regsvr32 [/u] [/s] [/n] [/i[:cmdline]] library...
//
// /u calls DllUnregisterServer instead of DllRegisterServer; /i also calls
// DllInstall (with /u: uninstall) passing cmdline; /n with /i calls only
// DllInstall; /s shows nothing. Options start with "/" or "-" in any case. A
// library is named by a Windows path or a host path (a "/" argument that is
// not of a flag's form, one letter with an optional ":text", is a path). What the platform's tool
// shows in message boxes goes to the console: successes to stdout, failures to
// stderr. Exit codes are the platform tool's: 0 success, 1 bad arguments,
// 3 the library failed to load, 4 an entry point is missing, 5 an entry point
// reported failure.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_compare.h"
#include "platform/automation/component.h"
#include "platform/automation/component_loader.h"
#include "platform/os/paths.h"
#include "platform/os/prefix.h"
#include "platform/os/win32_errors.h"

namespace {

constexpr int kFailArgs = 1;
constexpr int kFailLoad = 3;
constexpr int kFailEntry = 4;
constexpr int kFailReg = 5;

constexpr const char* kUsage =
    "Usage: regsvr32 [/u] [/s] [/n] [/i[:cmdline]] dllname\n"
    "/u - Unregister server\n"
    "/s - Silent; display no message boxes\n"
    "/i - Call DllInstall passing it an optional [cmdline]; when it is used with /u, it calls dll uninstall\n"
    "/n - do not call DllRegisterServer; this option must be used with /i\n";

struct Options {
  bool unregister = false;
  bool silent = false;
  bool noRegister = false;
  bool install = false;
  std::string installCommandLine;
  std::vector<std::string> files;
};

class Messages {
 public:
  explicit Messages(const bool& silent) : silent_(silent) {}
  void Info(const std::string& text) const { Show(stdout, text); }
  void Error(const std::string& text) const { Show(stderr, text); }

 private:
  void Show(FILE* stream, const std::string& text) const {
    if (silent_) return;
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
  }
  const bool& silent_;
};

std::string Replace(std::string text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::string SystemText(std::uint32_t code, const std::string& file) {
  std::string text = Replace(qd::os::SystemMessageText(code), "%1", file);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// "-x" is always an option; "/x" only in the form of the tool's flags: one
// letter, optionally ":" and a text ("/u", "/i:cmdline"). Anything else
// starting with "/" is a host path ("/opt/lib.so", "/lib.so").
bool IsOption(const std::string& arg) {
  if (arg.size() < 2) return false;
  if (arg[0] == '-') return true;
  bool letter = std::isalpha(static_cast<unsigned char>(arg[1])) != 0;
  return arg[0] == '/' && letter && (arg.size() == 2 || arg[2] == ':');
}

// Returns 0, or kFailArgs after telling why.
int Parse(int argc, char** argv, Options& options, const Messages& messages) {
  std::string unknown;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!IsOption(arg)) {
      options.files.push_back(arg);
      continue;
    }
    std::string flag = arg.substr(1);
    if (qd::EqualsAsciiNoCase(flag, "u")) options.unregister = true;
    else if (qd::EqualsAsciiNoCase(flag, "s")) options.silent = true;
    else if (qd::EqualsAsciiNoCase(flag, "n")) options.noRegister = true;
    else if (qd::EqualsAsciiNoCase(flag, "c") || qd::EqualsAsciiNoCase(flag, "e")) {
      // Console output / no success message: accepted, as the platform's tool does.
    } else if (flag.size() >= 1 && (flag[0] == 'i' || flag[0] == 'I') && (flag.size() == 1 || flag[1] == ':')) {
      options.install = true;
      if (flag.size() > 2) options.installCommandLine = flag.substr(2);
    } else if (unknown.empty()) {
      unknown = arg;
    }
  }
  if (!unknown.empty()) {
    messages.Error("Unrecognized flag: " + unknown + "\n" + kUsage);
    return kFailArgs;
  }
  if (options.noRegister && !options.install) {
    messages.Error("The /n option can be used only with /i.\n" + std::string(kUsage));
    return kFailArgs;
  }
  if (options.files.empty()) {
    messages.Error("To register a module, you must provide a binary name.");
    return kFailArgs;
  }
  return 0;
}

int EntryPointMissing(const std::string& file, const char* name, const Messages& messages) {
  messages.Error("The module \"" + file + "\" was loaded but the entry-point " + name +
                 " was not found.\n\nMake sure that \"" + file + "\" is a valid DLL or OCX file and then try again.");
  return kFailEntry;
}

// Calls one entry point; 0 or the exit code after telling why.
int Call(void* library, const std::string& file, const std::string& hostPath, const char* name, bool install,
         const Options& options, const Messages& messages) {
  qd::ComponentLoadError error;
  void* entry = qd::ComponentEntryPoint(library, hostPath, name, error);
  if (!entry) return EntryPointMissing(file, name, messages);
  int32_t hr = install ? reinterpret_cast<qd::DllInstallFunction>(entry)(options.unregister ? 0 : 1,
                                                                         options.installCommandLine.c_str())
                       : reinterpret_cast<qd::DllRegisterServerFunction>(entry)();
  if (hr < 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(hr));
    messages.Error("The module \"" + file + "\" was loaded but the call to " + name + " failed with error code " +
                   code +
                   ".\n\nFor more information about this problem, search online using the error code as a "
                   "search term.");
    return kFailReg;
  }
  return 0;
}

int Process(const std::string& file, const Options& options, const Messages& messages) {
  // The operator's own argument may be relative to the current folder; the loader takes
  // only full paths.
  std::error_code ec;
  std::string hostPath = qd::os::ToHostPath(file);
  if (const std::filesystem::path absolute = std::filesystem::absolute(hostPath, ec); !ec) hostPath = absolute.string();
  const char* server = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // Installing follows registration; uninstalling comes before unregistration.
  std::vector<std::pair<const char*, bool>> calls;
  if (options.install && options.unregister) calls.push_back({"DllInstall", true});
  if (!options.noRegister) calls.push_back({server, false});
  if (options.install && !options.unregister) calls.push_back({"DllInstall", true});
  qd::ComponentLoadError error;
  // A file without the first entry point is not loaded at all (its constructors never run).
  void* library = qd::LoadComponentLibrary(hostPath, error, calls.front().first);
  if (!library && error.win32Error == qd::os::ERROR_PROC_NOT_FOUND)
    return EntryPointMissing(file, calls.front().first, messages);
  if (!library) {
    std::string why = SystemText(error.win32Error, file);
    // A library refused by the ownership rule says which file or folder is at fault.
    if (error.win32Error == qd::os::ERROR_ACCESS_DENIED) why += "\n" + error.detail;
    messages.Error("The module \"" + file +
                   "\" failed to load.\n\nMake sure the binary is stored at the specified path or debug it to check "
                   "for problems with the binary or dependent .DLL files.\n\n" +
                   why);
    return kFailLoad;
  }
  for (const auto& [name, install] : calls)
    if (int rc = Call(library, file, hostPath, name, install, options, messages)) return rc;
  std::string done = options.noRegister ? "DllInstall"
                     : options.install  ? std::string(server) + " and DllInstall"
                                        : std::string(server);
  messages.Info(done + " in " + file + " succeeded.");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // /s anywhere on the line silences every message, also those about the line itself.
  for (int i = 1; i < argc; ++i)
    if (qd::EqualsAsciiNoCase(argv[i], "/s") || qd::EqualsAsciiNoCase(argv[i], "-s")) options.silent = true;
  Messages messages(options.silent);
  if (int rc = Parse(argc, argv, options, messages)) return rc;
  // Registration writes the prefix's registry: without a prefix to trust, nothing is done.
  if (const std::string problem = qd::os::MachinePrefixProblem(); !problem.empty()) {
    std::fprintf(stderr, "regsvr32: %s\n", problem.c_str());
    return kFailArgs;
  }
  int result = 0;
  for (const std::string& file : options.files)
    if (int rc = Process(file, options, messages)) result = rc;
  return result;
}
