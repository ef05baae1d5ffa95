#pragma once
// One installed component and the tool that registers or unregisters it: regsvr32 for
// COM libraries, regasm for .NET assemblies (with their type library), InstallUtil for
// .NET programs, regtlb (in the tools folder's "Support") for type libraries, and a COM
// program itself. Commands are started one after the other and not waited for.
//
// Shared libraries of this system (".so") register like COM libraries, with regsvr32.

#include <memory>
#include <string>

namespace qd {

class CQdFileSystem;
class CQdSpecialFolder;

class RegisteredFile {
 public:
  static constexpr const char* kClassName = "RegisteredFile";

  RegisteredFile();
  ~RegisteredFile();
  RegisteredFile(const RegisteredFile&) = delete;
  RegisteredFile& operator=(const RegisteredFile&) = delete;

  // The installed file to handle; fNET treats it as a .NET assembly. The cached tool
  // paths survive a new Init.
  void Init(const std::string& strFile, bool fNET, const std::string& strToolsFolder);

  // Start the file's command (a file no tool handles has none); False when it could not be
  // started. Unregistering a .NET library unregisters its type library first.
  bool Register() { return RegUnreg(true); }
  bool Unregister() { return RegUnreg(false); }

 private:
  bool RegUnreg(bool fRegister);
  std::string GetRegTlbPath(bool fRegister, const std::string& strToolsFolder);
  std::string GetRegAsmPath();
  std::string GetInstallUtilPath();
  std::string GetRegSvr32Path();
  std::string GetExeCommand(bool fRegister, const std::string& strFile);

  std::string file_;
  bool net_ = false;
  std::string toolsFolder_;
  std::string regAsmPath_;
  std::string regSvr32Path_;
  std::unique_ptr<CQdSpecialFolder> folders_;
  std::unique_ptr<CQdFileSystem> fs_;
};

}  // namespace qd
