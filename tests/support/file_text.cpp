/*
 * Reads and writes whole files as raw bytes in binary mode, with no line-ending translation.
 * Writing first creates any missing parent directories.
 */
#include "tests/support/file_text.h"

#include <fstream>
#include <iterator>

namespace qd::testing {

std::string ReadFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileText(const std::filesystem::path& file, const std::string& bytes) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace qd::testing
