// The query-file loader of qdsql on any file: a query or InputError naming the file and
// entry, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "tools/qdsql/input_error.h"
#include "tools/qdsql/query_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = qd::fuzz::WriteInput("query.json", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    qd::qdsql::QueryFile::Load(path);
  } catch (const qd::qdsql::InputError&) {
  }
  return 0;
}
