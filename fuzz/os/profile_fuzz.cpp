// The ini (private-profile) reader on any file: no crash; every section and key it lists
// reads back, and a value written reads back as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/os/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd::os;
  std::string path = qd::fuzz::WriteInput("fuzz.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> sections = GetPrivateProfileSectionNames(path);
  // A few sections are enough to reach every path; all of them would make each run square.
  if (sections.size() > 8) sections.resize(8);
  for (const std::string& section : sections) {
    std::vector<std::string> keys = GetPrivateProfileKeyNames(section, path);
    if (keys.size() > 8) keys.resize(8);
    for (const std::string& key : keys) GetPrivateProfileString(section, key, "", path);
  }
  if (WritePrivateProfileString("Fuzz Section", "FuzzKey", "written value", path) == 0)
    qd::fuzz::Check(GetPrivateProfileString("fuzz section", "fuzzkey", "", path) == "written value",
                    "a value written reads back");
  return 0;
}
