// The .reg reader on any bytes: no crash, and what it keeps writes back to a file that
// reads again without a diagnostic and writes the same text (so the same values).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/os/reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd::os;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RegistryKeyMap keys;
  std::vector<RegistryDiagnostic> diagnostics;
  RegFileFormat format = ParseRegFile(bytes, keys, diagnostics, "fuzz.reg");
  std::string written = FormatRegFile(keys, format);

  RegistryKeyMap again;
  std::vector<RegistryDiagnostic> againDiagnostics;
  RegFileFormat againFormat = ParseRegFile(written, again, againDiagnostics, "written.reg");
  qd::fuzz::Check(againDiagnostics.empty(), "a written .reg file reads without a diagnostic");
  qd::fuzz::Check(FormatRegFile(again, againFormat) == written, "a written .reg file writes the same text");
  return 0;
}
