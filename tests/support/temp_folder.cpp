/*
 * Makes a uniquely named folder under the system's temporary folder with mkdtemp and, on
 * destruction, gives the owner full rights on everything below it before removing it all,
 * swallowing any errors.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>

namespace qd::testing {

TempFolder::TempFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  // The constructor throws instead of leaving an object without a folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder: " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // Read-only folders left by a test would stop the removal.
  std::error_code ec;
  // The walk stops at its first error; each entry gains owner read, write and execute without
  // losing other bits.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qd::testing
