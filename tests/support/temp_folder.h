// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace qd::testing {

class TempFolder {
 public:
  // The folder's name starts with the stem and ends with a unique suffix.
  explicit TempFolder(const std::string& stem = "qd-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the folder, as text.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace qd::testing
