#pragma once
// Environment variables with Windows names and semantics: names match without
// regard to case, and the variables a Windows program expects are provided
// from the machine prefix when the process environment does not set them:
//   SystemDrive=C:  SystemRoot=windir=C:\windows  ProgramFiles=C:\Program Files
//   CommonProgramFiles=C:\Program Files\Common Files  ProgramData=ALLUSERSPROFILE=C:\ProgramData
//   TEMP=TMP=the Windows form of $TMPDIR or /tmp (Z:\tmp)  COMPUTERNAME=USERDOMAIN=host name in capitals
//   USERNAME=the account name  USERPROFILE=C:\users\<name>  HOMEDRIVE=C:  HOMEPATH=\users\<name>
//   APPDATA=<USERPROFILE>\AppData\Roaming  LOCALAPPDATA=<USERPROFILE>\AppData\Local  PUBLIC=C:\users\Public
//   OS=Windows_NT

#include <optional>
#include <string>
#include <string_view>

namespace qd::os {

std::optional<std::string> GetEnvironmentVariable(std::string_view name);

// %NAME% replaced by the variable's value; an unknown name, and a "%" without
// its closing partner, stay as written. Values are not expanded again.
std::string ExpandEnvironmentStrings(std::string_view text);

}  // namespace qd::os
