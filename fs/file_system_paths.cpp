// CQdFileSystem: joining, splitting, comparing and converting paths; UNC names,
// mapped drives, well-known folders and free space.

#include <cstdio>

#include "base/text.h"
#include "base/text_compare.h"
#include "common/file_system_path.h"
#include "common/registry_access.h"
#include "common/report.h"
#include "common/string_manipulation.h"
#include "fs/file_system.h"
#include "net/computer.h"
#include "net/network.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/utf8.h"
#include "platform/os/disk_space.h"
#include "platform/os/environment.h"
#include "platform/os/network_drives.h"
#include "platform/os/paths.h"

namespace qd {

namespace {

// The one automation error number that RunTolerant absorbs; an error with any other number is
// rethrown unchanged.
constexpr int32_t kGenericComFailure = static_cast<int32_t>(0x80004005u);
// The default set used when the caller's set is empty, with its characters separated by spaces.
// Called with an empty delimiter, IsValidFileName keeps those spaces in the set, so any name
// containing a space is reported with " " as the invalid character.
constexpr const char* kDefaultInvalidCharSet = "\\ / : * ? \" < > |";

// Runs the steps of a conversion the way "continue with the next step" does for
// the generic COM failure: that failure empties the result and the next step
// runs; any other failure ends the conversion.
template <class Step>
bool RunTolerant(Report& report, int32_t line, std::string& result, Step&& step) {
  // Stamps the step number on the report before the step runs, so a failure inside the step is
  // reported at that step.
  report.At(line);
  try {
    // True means the step has set the final result and the caller returns it; false means the
    // caller goes on to the next step.
    return step();
  } catch (const AutomationError& e) {
    // A bare throw rethrows the original exception object with its number and text intact.
    if (e.number() != kGenericComFailure) throw;
    // A tolerated failure leaves the result empty, so if it happens in the last step the
    // conversion returns an empty text.
    result.clear();
    return false;
  }
}

// A value of the Windows version key; "0" when it is missing.
std::string ReadWindowsCurrentVersionValue(const std::string& name) {
  // Reads the named value under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion and
  // returns it as text.
  return basCQdRegistry::GetRegistryValue(os::RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows",
                                          "CurrentVersion", name)
      .ToString();
}

}  // namespace

// logger_ is built in the initializer list, so it is ready when the body initializes it and then
// passes it to ReportCreated.
CQdFileSystem::CQdFileSystem()
    : fso_(MakeRef<scripting::FileSystemObject>()), logger_(std::make_unique<CQdEventLogger>()) {
  logger_->InitializeEventLogger();
  ReportCreated(kClassName, instance_, logger_.get());
}

// Members are destroyed only after this body runs, so the logger is still alive for the
// terminating report.
CQdFileSystem::~CQdFileSystem() { ReportTerminating(kClassName, instance_, logger_.get()); }

// The log-file manager of common/ works through these services: installed before
// main in every program that holds them (this file holds the constructor).
[[maybe_unused]] static const bool kLogFileSystemInstalled = [] {
  // Every call of the factory builds a new CQdFileSystem, each with its own logger.
  SetLogFileSystemFactory([]() -> std::unique_ptr<ILogFileSystem> { return std::make_unique<CQdFileSystem>(); });
  // The flag only exists so that this lambda runs during static initialization.
  return true;
}();

// Both texts are passed by non-const reference straight through to basFileSystem::ConcatenatePath.
std::string CQdFileSystem::ConcatenatePath(std::string& strFirstPath, std::string& strSecondPath) {
  Report r(kClassName, "ConcatenatePath", logger_.get());
  return Guard(r, [&] { return basFileSystem::ConcatenatePath(strFirstPath, strSecondPath); });
}

void CQdFileSystem::SplitFilePath(const std::string& strFullFileName, std::string& strPath, std::string& strFileName,
                                  std::string& strExt) {
  Report r(kClassName, "SplitFilePath", logger_.get());
  Guard(r, [&] {
    // A blank input returns before any output is written, so all three outputs keep whatever the
    // caller passed in.
    if (IsBlank(strFullFileName, " ")) return;
    size_t slash = strFullFileName.rfind('\\');
    strFileName = slash == std::string::npos ? strFullFileName : strFullFileName.substr(slash + 1);
    // An input ending in a backslash, such as "C:\dir\", gives a blank name; the whole input then
    // becomes the path and strExt is left untouched.
    if (IsBlank(strFileName, " ")) {
      strPath = strFullFileName;
      return;
    }
    // Only the part after the last dot is taken, so "a.b.txt" gives "txt"; a name with no dot
    // leaves strExt as the caller passed it.
    if (size_t dot = strFileName.rfind('.'); dot != std::string::npos) strExt = strFileName.substr(dot + 1);
    // A bare name such as "file.txt" has no folder part, so the path is cleared.
    if (slash == std::string::npos) {
      strPath.clear();
      return;
    }
    // Example: for "C:\dir\file.txt" the name "file.txt" has 8 characters and the trimmed text has
    // 15, so the path is the first 7 characters, "C:\dir\", keeping its trailing backslash.
    std::string trimmed = QdStrMan_Trim(strFullFileName);
    std::string name = EndsWithNoCase(trimmed, strFileName) ? strFileName : QdStrMan_Trim(strFileName);
    // The match without case covers as many characters as the name has (not always as many bytes).
    if (!EndsWithNoCase(trimmed, name)) strPath = trimmed;
    else strPath = trimmed.substr(0, utf8::ByteOffset(trimmed, utf8::CharCount(trimmed) - utf8::CharCount(name)));
  });
}

// An empty location becomes "\"; no Report or Guard is used here.
std::string CQdFileSystem::AddPathToDir(const std::string& strLocation) {
  if (!strLocation.empty() && strLocation.back() == '\\') return strLocation;
  return strLocation + "\\";
}

// "C:\a\b.txt" gives "b.txt", a text with no backslash comes back whole, and "C:\a\" gives "".
std::string CQdFileSystem::GetFileName(const std::string& strFileName) {
  Report r(kClassName, "GetFileName", logger_.get());
  return Guard(r, [&] {
    size_t slash = strFileName.rfind('\\');
    return slash == std::string::npos ? strFileName : strFileName.substr(slash + 1);
  });
}

// Only a leading double backslash counts; rfind starting at position 0 tests just the prefix, and
// forward slashes are not recognized.
bool CQdFileSystem::IsUNCPath(const std::string& strPath) { return strPath.rfind("\\\\", 0) == 0; }

// Splitting "\\srv\share\x" on backslashes gives two empty fields first, so with fields counted
// from 1 the machine is field 3 and the share is field 4.
std::string CQdFileSystem::GetMachineNameFromUNC(const std::string& strUncPath) {
  return IsUNCPath(strUncPath) ? QdStrMan_GetField(strUncPath, 3, "\\") : std::string();
}

std::string CQdFileSystem::GetShareNameFromUNC(const std::string& strUncPath) {
  return IsUNCPath(strUncPath) ? QdStrMan_GetField(strUncPath, 4, "\\") : std::string();
}

// "C" gives "C:", "C:" is returned unchanged, and an empty text gives ":".
std::string CQdFileSystem::DriveLetter(const std::string& strDrive) {
  Report r(kClassName, "DriveLetter", logger_.get());
  return Guard(r, [&] { return !strDrive.empty() && strDrive.back() == ':' ? strDrive : strDrive + ":"; });
}

std::string CQdFileSystem::GetMappedNetDrive(const std::string& strDriveLetter) {
  Report r(kClassName, "NetDriveQuery", logger_.get());
  return Guard(r, [&]() -> std::string {
    // A UNC path has no drive to look up, so it yields an empty text.
    if (IsUNCPath(strDriveLetter)) return {};
    size_t colon = strDriveLetter.find(':');
    // "C:\dir\f" is cut to "C:", while "C" has its colon added by DriveLetter.
    std::string drive = colon == std::string::npos ? DriveLetter(strDriveLetter) : strDriveLetter.substr(0, colon + 1);
    std::string remote;
    os::GetNetworkConnection(drive, remote);  // the status is not looked at: not connected leaves it empty
    return QdStrMan_GetNullTerminatedString(remote);
  });
}

// strComputerName only appears in the report details. Any result from this conversion is either
// empty or the path in its UNC or local form.
std::string CQdFileSystem::ConvertToUNC(const std::string& strNonUNCFilePath, const std::string& strComputerName) {
  Report r(kClassName, "ConvertToUNC", logger_.get());
  r.Details("NONUNC:" + strNonUNCFilePath + " , Computer:" + strComputerName).LineLabel(", Line# ");
  return Guard(r, [&] {
    std::string path = strNonUNCFilePath;
    std::string result;
    size_t colon = path.find(':');
    if (RunTolerant(r, 1, result, [&] {
          // Step 1 handles a path with no colon: it is returned as-is when it has a UNC share
          // ("\\srv\share\a"), and as empty otherwise ("\\srv" or "dir\a").
          if (colon != std::string::npos) return false;
          result = GetShareNameFromUNC(path).empty() ? std::string() : path;
          return true;
        }))
      return result;
    RunTolerant(r, 2, result, [&] {
      // Step 2 gives a folder a trailing backslash, so the mapped result from step 4 keeps it.
      if (IsFolder(path)) path = AddPathToDir(path);
      return false;
    });
    std::string remote;
    RunTolerant(r, 3, result, [&] {
      // Only the drive part, such as "Z:", is looked up.
      remote = GetMappedNetDrive(path.substr(0, colon + 1));
      return false;
    });
    if (RunTolerant(r, 4, result, [&] {
          if (remote.empty()) return false;
          std::string rest = path.substr(colon + 1);
          // Example: with Z: mapped to "\\srv\share", "Z:\docs\a.txt" gives
          // "\\srv\share\docs\a.txt" and "Z:docs" gives "\\srv\share\docs".
          if (rest.empty() || rest[0] != '\\') rest.insert(rest.begin(), '\\');
          result = remote + rest;
          return true;
        }))
      return result;
    RunTolerant(r, 5, result, [&] {
      // Step 5 runs for a drive that is not mapped: a folder is returned as it is, and a file is
      // rebuilt from its folder and its full name through ConcatenatePath.
      if (IsFolder(path)) {
        result = path;
      } else {
        std::string folder, name, ext;
        SplitFilePath(path, folder, name, ext);
        result = ConcatenatePath(folder, name);
      }
      return true;
    });
    return result;
  });
}

std::string CQdFileSystem::GetUNCPath(const std::string& strNonUNCFilePath) {
  Report r(kClassName, "GetUNCPath", logger_.get());
  // An empty computer name is passed on, and ConvertToUNC uses that name only in its report text.
  return Guard(r, [&] { return ConvertToUNC(strNonUNCFilePath, ""); });
}

// strUNCFilePath is taken by reference, and step 3 can append a backslash to the caller's text. A
// non-UNC path comes back unchanged; a UNC path comes back as its file name inside the default
// folder, or as empty when there is no default folder.
std::string CQdFileSystem::GetLocalPath(std::string& strUNCFilePath, const std::string& strDefaultPath) {
  Report r(kClassName, "GetLocalPath", logger_.get());
  r.EventType(QdEventInformation).CallerLevel(QdLogTrace);
  r.Log(std::string(kClassName) + ".GetLocalPath, UNCPath:" + strUNCFilePath + ", DefaultPath:" + strDefaultPath);
  r.EventType(QdEventWarning).CallerLevel(QdLogNormal);
  std::string result;
  // Captures result by reference, so the failure message shows whatever was built before the
  // failing step, together with that step's number.
  auto message = [&] {
    r.FixedMessage(std::string(kClassName) + ".GetLocalPath , UNC:" + strUNCFilePath + ", Local:" + result + " @Line#" +
                   std::to_string(r.Line()));
  };
  return Guard(r, [&] {
    try {
      if (RunTolerant(r, 2, result, [&] {
            if (IsUNCPath(strUNCFilePath)) return false;
            result = strUNCFilePath;
            return true;
          }))
        return result;
      RunTolerant(r, 3, result, [&] {
        if (IsFolder(strUNCFilePath)) strUNCFilePath = AddPathToDir(strUNCFilePath);
        return false;
      });
      RunTolerant(r, 4, result, [&] {
        std::string folder, name, ext;
        SplitFilePath(strUNCFilePath, folder, name, ext);
        std::string defaultPath = strDefaultPath;
        // Example: "\\srv\share\a.txt" with the default "D:\local" joins "D:\local" with "a.txt";
        // a folder has a blank name, so the default folder is joined with an empty text.
        result = defaultPath.empty() ? std::string() : ConcatenatePath(defaultPath, name);
        return true;
      });
      return result;
    } catch (...) {
      message();
      throw;
    }
  });
}

// The tests run in order: a trailing backslash, an existing file, an existing folder, and finally
// whether the name has a dot. So "C:\new\report" that does not exist counts as a folder, and
// "C:\new\a.txt" counts as a file.
bool CQdFileSystem::IsFolder(const std::string& strPath) {
  Report r(kClassName, "IsFolder", logger_.get());
  return GuardOr(r, false, [&] {
    if (!strPath.empty() && strPath.back() == '\\') return true;
    if (CheckFileExists(strPath, true)) return false;
    if (CheckFolderExists(strPath, true)) return true;
    return GetFileName(strPath).find('.') == std::string::npos;
  });
}

bool CQdFileSystem::IsSameComputer(const std::string& strComputer1, const std::string& strComputer2) {
  Report r(kClassName, "IsSameComputer", logger_.get());
  // If a name lookup throws, GuardOr returns false.
  return GuardOr(r, false, [&] {
    std::string c1 = strComputer1, c2 = strComputer2;
    // "\\srv\share" is reduced to "srv"; a UNC text with no machine name is compared as it stands.
    if (IsUNCPath(c1) && !GetMachineNameFromUNC(c1).empty()) c1 = GetMachineNameFromUNC(c1);
    if (IsUNCPath(c2) && !GetMachineNameFromUNC(c2).empty()) c2 = GetMachineNameFromUNC(c2);
    if (EqualsNoCase(c1, c2)) return true;
    CQdNetwork network;
    network.UserInteraction(0);
    std::string ip1 = network.GetIPAddress(c1);
    std::string ip2 = network.GetIPAddress(c2);
    // Two names that both fail to resolve are not counted as the same computer.
    return !ip1.empty() && !ip2.empty() && ip1 == ip2;
  });
}

bool CQdFileSystem::IsSamePath(const std::string& strPath1, const std::string& strPath2) {
  Report r(kClassName, "IsSamePath", logger_.get());
  return Guard(r, [&] {
    if (strPath1.empty() || strPath2.empty()) return false;
    // Both paths get a trailing backslash, so "C:\a" and "C:\a\" compare equal.
    std::string p1 = AddPathToDir(strPath1), p2 = AddPathToDir(strPath2);
    if (EqualsNoCase(p1, p2)) return true;

    // Non-UNC paths give empty machine names here.
    std::string c1 = GetMachineNameFromUNC(p1), c2 = GetMachineNameFromUNC(p2);
    if (IsUNCPath(p1) && IsUNCPath(p2)) {
      // "\\srv\share\a\" keeps "\share\a\"; std::min keeps substr inside the text.
      std::string rest1 = p1.substr(std::min(p1.size(), 2 + c1.size()));
      std::string rest2 = p2.substr(std::min(p2.size(), 2 + c2.size()));
      return IsSameComputer(c1, c2) && EqualsNoCase(rest1, rest2);
    }

    std::string local = CQdComputer().Name();
    std::string r1, r2;
    // When neither path names this computer, both are converted to local form; this includes two
    // drive paths, whose machine names are empty. Otherwise both are converted to UNC form.
    if (!EqualsNoCase(c1, local) && !EqualsNoCase(c2, local)) {
      r1 = GetLocalPath(p1, "");
      r2 = GetLocalPath(p2, "");
    } else {
      r1 = GetUNCPath(p1);
      r2 = GetUNCPath(p2);
    }
    // An empty conversion never counts as a match.
    if (!r1.empty() && EqualsNoCase(r1, r2)) return true;

    // A UNC text has no local form here (empty default folder): an empty text names no place.
    std::string again1 = GetLocalPath(r1, "");
    std::string again2 = GetLocalPath(r2, "");
    // A UNC text gets an empty local form here, so that path ends the comparison as false.
    if (again1.empty() || again2.empty()) return false;
    std::string unc1 = GetUNCPath(again1), unc2 = GetUNCPath(again2);
    return !unc1.empty() && EqualsNoCase(unc1, unc2);
  });
}

bool CQdFileSystem::IsValidFileName(const std::string& strFileName, std::string& strInvalidCharSet,
                                    std::string& strInvalidCharFound, const std::string& strCharDelimiter) {
  Report r(kClassName, "IsValidFileName", logger_.get());
  r.Form(Report::LineForm::Comma);
  // If anything throws, GuardOr reports the name as valid.
  return GuardOr(r, true, [&] {
    r.At(1);
    // The default set is written back into the caller's string.
    if (strInvalidCharSet.empty()) strInvalidCharSet = kDefaultInvalidCharSet;
    r.At(2);
    std::string set = strInvalidCharSet;
    if (!strCharDelimiter.empty()) {
      std::string stripped;
      for (const std::string& piece : Split(set, strCharDelimiter)) stripped += piece;
      set = stripped;
    }
    for (size_t i = 0; i < set.size();) {
      // Reads a whole UTF-8 character from its lead byte, so a multi-byte character is matched as
      // a unit; substr stops at the end of the set.
      size_t length = utf8::SequenceLength(static_cast<unsigned char>(set[i]));
      std::string character = set.substr(i, length);
      if (strFileName.find(character) != std::string::npos) {
        // This reports the first character in set order that occurs in the name, not the first in
        // name order.
        strInvalidCharFound = character;
        return false;
      }
      i += length;
    }
    r.At(3);
    return true;
  });
}

std::string CQdFileSystem::EscapeFileName(const std::string& strFileName, std::string& strInvalidCharSet,
                                          const std::string& strInvalidCharFound, const std::string& strCharDelimiter) {
  Report r(kClassName, "EscapeFileName", logger_.get());
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    // As in IsValidFileName, the default set is written back into the caller's string.
    if (strInvalidCharSet.empty()) strInvalidCharSet = kDefaultInvalidCharSet;
    r.At(2);
    std::vector<Variant> finds, replacements;
    for (const std::string& element : Split(strInvalidCharSet, strCharDelimiter)) {
      if (element.empty()) continue;  // an empty find changes nothing
      finds.emplace_back(element);
      // Each element of the set is paired, by position, with its URL-encoded form.
      replacements.emplace_back(QdStrMan_UrlEncode(element));
    }
    r.At(3);
    std::string name = QdStrMan_Trim(strFileName);
    // With no characters to replace, only the trimmed name is returned.
    if (finds.empty()) return name;
    return QdStrMan_ReplaceStringVar(name, Variant(SafeArray::FromVector(finds)),
                                     Variant(SafeArray::FromVector(replacements)));
  });
}

std::string CQdFileSystem::GetSysDrive() {
  Report r(kClassName, "GetSysDrive", logger_.get());
  return Guard(r, [&] {
    // "C:\Windows" gives "C:\"; an unset variable or one with no backslash gives "".
    std::string windir = os::GetEnvironmentVariable("WINDIR").value_or("");
    size_t slash = windir.find('\\');
    return slash == std::string::npos ? std::string() : windir.substr(0, slash + 1);
  });
}

std::string CQdFileSystem::GetProgramFilesFolder() {
  Report r(kClassName, "GetProgramFilesFolder", logger_.get());
  return Guard(r, [&] { return ReadWindowsCurrentVersionValue("ProgramFilesDir"); });
}

std::string CQdFileSystem::GetCommonFilesFolder() {
  Report r(kClassName, "GetCommonFilesFolder", logger_.get());
  return Guard(r, [&] { return ReadWindowsCurrentVersionValue("CommonFilesDir"); });
}

// The common-files value is joined with the maker's folder name, so a missing registry value gives
// "0" joined with that name.
std::string CQdFileSystem::GetHalvornCommonFolder() {
  Report r(kClassName, "GetHalvornCommonFolder", logger_.get());
  return Guard(r, [&] {
    std::string common = GetCommonFilesFolder();
    std::string maker = "Halvorn";
    return ConcatenatePath(common, maker);
  });
}

double CQdFileSystem::GetDiskFreeSpace(const std::string& strPathName) {
  Report r(kClassName, "GetDiskFreeSpace", logger_.get());
  r.LineLabel(", Line #");
  return Guard(r, [&] {
    r.At(1);
    // The free-space query is looked up beside the maker's common files.
    if (uint32_t code = os::SetCurrentDirectory(GetSysDrive())) fileaccess::RaiseFileError(code);
    if (uint32_t code = os::SetCurrentDirectory(GetHalvornCommonFolder())) fileaccess::RaiseFileError(code);
    r.At(2);
    std::uint64_t bytes = 0;
    bool status = false;
    // Only a non-empty name that CheckWindowsName accepts with 0 is queried; any other name goes
    // straight to the error branch.
    if (fileaccess::CheckWindowsName(strPathName) == 0 && !strPathName.empty())
      status = os::FreeBytesAvailableToUser(os::ToHostPath(strPathName), bytes) == 0;
    double result = 0;
    if (status) {
      r.At(3);
      // The byte count is converted to a double.
      result = static_cast<double>(bytes);
    } else {
      r.At(4);
      Report trace(kClassName, "GetDiskFreeSpace", logger_.get());
      trace.EventType(QdEventInformation).CallerLevel(QdLogTrace);
      // The trace records the byte count next to a fixed result of "0".
      trace.Log(std::string(kClassName) + ".QDGetUserCapacity= " + std::to_string(bytes) + " Result=" + "0");
      fileaccess::RaiseLibraryError(kCouldNotGetAvailableDiskSpaceError, "brnCouldNotGetAvailableDiskSpaceError2",
                                    {Variant(strPathName)});
    }
    r.At(5);
    Report trace(kClassName, "GetDiskFreeSpace", logger_.get());
    trace.EventType(QdEventInformation).CallerLevel(QdLogTrace);
    // On success, the free space is logged before it is returned.
    trace.Log(std::string(kClassName) + ".GetDiskFreeSpace= " + Variant(result).ToString());
    return result;
  });
}

}  // namespace qd
