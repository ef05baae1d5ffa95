#pragma once
// Creating a machine prefix with what Windows programs expect to find.

#include <cstdint>

namespace qd::os {

// Creates, where missing, the prefix's folders (drive_c\windows\temp,
// drive_c\Program Files\Common Files, drive_c\ProgramData, drive_c\users\<name>)
// and the registry values HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion
// ProgramFilesDir and CommonFilesDir. Existing folders and values are left as
// they are. The system's programs that this project provides as native
// programs (C:\windows\system32\regsvr32.exe) become symbolic links to the
// programs of the build (build/bin, or $QD_PROGRAM_DIR when set); a link to
// another place is pointed at them again, a regular file is left alone.
// Returns a Win32 error code.
std::uint32_t InitializeMachinePrefix();

}  // namespace qd::os
