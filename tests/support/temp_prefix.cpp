/*
 * Couples a TempFolder with a ScopedMachinePrefix set to it; members are built in declaration
 * order, so the folder exists before the prefix points at it, and are destroyed in reverse, so the
 * prefix is undone before the folder is removed.
 */
#include "tests/support/temp_prefix.h"

#include "tests/support/file_text.h"

namespace qd::testing {

TempPrefix::TempPrefix(const std::string& stem) : folder_(stem), scope_(folder_.path()) {}

// WriteFileText creates the parent folders, so relative may name nested paths.
std::filesystem::path TempPrefix::write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path file = path() / relative;
  WriteFileText(file, bytes);
  return file;
}

// An unreadable or missing file reads as empty text.
std::string TempPrefix::read(const std::string& relative) const { return ReadFileText(path() / relative); }

}  // namespace qd::testing
