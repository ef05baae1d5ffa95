// A machine prefix in a fresh temporary folder, set while the object lives and removed
// with the folder after it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/os/prefix.h"
#include "tests/support/temp_folder.h"

namespace qd::testing {

class TempPrefix {
 public:
  explicit TempPrefix(const std::string& stem = "qdprefix");

  const std::filesystem::path& path() const { return folder_.path(); }

  // Creates a file (and its folders) below the prefix.
  std::filesystem::path write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;

 private:
  TempFolder folder_;
  os::ScopedMachinePrefix scope_;
};

}  // namespace qd::testing
