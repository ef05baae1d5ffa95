/*
 * Builds and starts the register or unregister command for one installed file, choosing the tool
 * from the file's extension and the .NET flag. RegUnreg is the single path: it checks that the
 * file exists, builds a command through the Get*Path helpers and logs it. It then prints the
 * command as a plan line in a dry run, or starts it otherwise. The regasm and regsvr32 paths are
 * cached in the object after their first lookup. A failure is logged with the step reached and
 * recorded as a run problem.
 */
#include "setup/core/registered_file.h"

#include "base/text_edit.h"
#include "common/cqd_string.h"
#include "common/report.h"
#include "fs/file_system.h"
#include "setup/core/process_launcher.h"
#include "setup/core/run_plan.h"
#include "setup/core/run_summary.h"
#include "setup/core/special_folder.h"

namespace qd {
namespace {

constexpr const char* kClass = RegisteredFile::kClassName;
constexpr const char* kCrLf = "\r\n";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Each object owns its own folder and file-system helpers, so the object made for a type library
// starts with empty tool caches.
RegisteredFile::RegisteredFile()
    : folders_(std::make_unique<CQdSpecialFolder>()), fs_(std::make_unique<CQdFileSystem>()) {}
RegisteredFile::~RegisteredFile() = default;

void RegisteredFile::Init(const std::string& strFile, bool fNET, const std::string& strToolsFolder) {
  file_ = strFile;
  net_ = fNET;
  toolsFolder_ = strToolsFolder;
}

bool RegisteredFile::RegUnreg(bool fRegister) {
  Report r(kClass, "RegUnreg");
  // The step goes into the error message as "@Line#", so it is set before each stage that can
  // throw.
  int32_t step = 0;
  std::string command;
  try {
    step = 1;
    // A dry run registers the files the copy would write, which are not there yet.
    if (!fs_->CheckFileExists(file_, true) && !(fRegister && setup::DryRun())) {
      r.Log(std::string(fRegister ? "Not registering " : "Not unregistering ") + file_ + " because it doesn't exist");
      return true;
    }

    step = 2;
    const std::string file = Quoted(file_);
    const std::string lower = LowerCase(file_);
    // The extension is taken from the lowercased name, so "A.DLL" and "a.dll" choose the same
    // tool; a name shorter than four characters is compared whole.
    const std::string extension = lower.size() >= 4 ? lower.substr(lower.size() - 4) : lower;
    const bool sharedLibrary = lower.size() >= 3 && lower.compare(lower.size() - 3, 3, ".so") == 0;
    if (extension == ".exe") {
      command = GetExeCommand(fRegister, file_);
    } else if (extension == ".tlb") {
      command = GetRegTlbPath(fRegister, toolsFolder_) + file;
    } else if (extension == ".dll" && net_) {
      if (fRegister) {
        command = GetRegAsmPath() + file + " /codebase /s" + CQdString(" /tlb %1.tlb").FormatString({Variant(file_)});
      } else {
        command = GetRegAsmPath() + file + " /u /s";
        step = 3;
        // The assembly's type library goes first.
        std::string typeLibrary = ReplaceAll(file_, ".dll", ".tlb");
        // A name without ".dll" comes back unchanged, and this check keeps the method from calling
        // itself on the same file.
        if (typeLibrary != file_) {
          RegisteredFile library;
          library.Init(typeLibrary, net_, toolsFolder_);
          library.RegUnreg(false);
        }
      }
    } else if (extension == ".dll" || sharedLibrary) {
      command = fRegister ? GetRegSvr32Path() + file : GetRegSvr32Path() + " /u " + file;
    }

    step = 4;
    Report running(kClass, "RegUnreg");
    running.EventType(QdEventInformation).CallerLevel(QdLogDetail);
    running.Log(std::string(kClass) + ".RegUnreg, Running:" + command);

    step = 5;
    // An empty command is still logged above, and it returns true, so a file that no tool handles
    // never counts as a problem.
    if (command.empty()) return true;
    if (setup::DryRun()) setup::PlanLine(std::string(fRegister ? "  register:   " : "  unregister: ") + command);
    else StartProgram(command, false);
    // Only registrations are counted, in a dry run as well as a real one, and the count is of
    // commands started, not of their outcome.
    if (fRegister) setup::CountInRun(setup::RunCount::ComponentsRegistered);
    return true;
  } catch (...) {
    r.FixedMessage(std::string(kClass) + ".RegUnreg, @Line#" + std::to_string(step) + kCrLf + command);
    ErrorInfo error = r.LogCurrentException();
    ClearCurrentError();
    // The exception is cleared before returning, so the caller sees only false; the problem text
    // carries the command and the error description.
    setup::RecordProblem("Registration command not started: " + command + " (" + error.description + ")");
    return false;
  }
}

// Gives "<tools>\Support\regtlb.exe /s " (or "/u /s "), ending in a space so the caller can append
// the quoted file; on an exception it logs and returns "".
std::string RegisteredFile::GetRegTlbPath(bool fRegister, const std::string& strToolsFolder) {
  std::string tool = fRegister ? "regtlb.exe /s " : "regtlb.exe /u /s ";
  int32_t step = 0;
  try {
    step = 1;
    std::string support = "Support";
    std::string folder = strToolsFolder;
    std::string supportFolder = fs_->ConcatenatePath(folder, support);
    step = 2;
    return fs_->ConcatenatePath(supportFolder, tool);
  } catch (...) {
    Report r(kClass, "GetRegTlbPath");
    r.FixedMessage(std::string(kClass) + ".GetRegTlbPath, @Line#" + std::to_string(step) + kCrLf + strToolsFolder +
                   kCrLf + tool);
    r.LogCurrentException();
    ClearCurrentError();
    return {};
  }
}

std::string RegisteredFile::GetRegAsmPath() {
  if (regAsmPath_.empty()) {
    std::string folder = folders_->GetNetFrameworkPath();
    std::string tool = "regasm.exe ";
    regAsmPath_ = fs_->ConcatenatePath(folder, tool);
  }
  return regAsmPath_;
}

std::string RegisteredFile::GetInstallUtilPath() {
  std::string folder = folders_->GetNetFrameworkPath();
  std::string tool = "InstallUtil.exe ";
  return fs_->ConcatenatePath(folder, tool);
}

std::string RegisteredFile::GetRegSvr32Path() {
  if (regSvr32Path_.empty()) {
    std::string folder = folders_->GetWinSysFolder();
    std::string tool = "regsvr32.exe /s ";
    regSvr32Path_ = fs_->ConcatenatePath(folder, tool);
  }
  return regSvr32Path_;
}

std::string RegisteredFile::GetExeCommand(bool fRegister, const std::string& strFile) {
  // A non-.NET program registers itself, as in "\"C:\x\a.exe\" /regserver".
  if (!net_) return Quoted(strFile) + (fRegister ? " /regserver" : " /unregserver");
  Report r(kClass, "GetExeCommand");
  r.Form(Report::LineForm::Comma);
  // The unregister pass tells InstallUtil to uninstall.
  return GuardOr(r, std::string(), [&] { return GetInstallUtilPath() + (fRegister ? " " : "/u ") + Quoted(strFile); });
}

}  // namespace qd
