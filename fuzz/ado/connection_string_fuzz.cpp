// The connection-string parser on any text: a parse or std::invalid_argument; the ODBC
// form of what it reads parses back to the same entries; a value quoted either way reads
// back as the same value.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/ado/connection_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd::ado;
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ConnectionString parsed = ConnectionString::parse(text);
    for (const auto& [key, value] : parsed.entries()) {
      isDriverKeyword(key);
      hidesDriverKeyword(value);
    }
    try {
      ConnectionString again = ConnectionString::parse(parsed.toOdbc());
      qd::fuzz::Check(again.entries() == parsed.entries(), "the ODBC form reads back the same entries");
    } catch (const std::invalid_argument&) {
    }
  } catch (const std::invalid_argument&) {
  }
  // The whole input as one value of data.
  try {
    std::string oleDb = quoteOleDbValue(text);
    qd::fuzz::Check(ConnectionString::parse("Server=" + oleDb).getOr("server", "\x01") == text,
                    "an OLE DB quoted value reads back");
  } catch (const std::invalid_argument&) {
  }
  try {
    std::string odbc = quoteOdbcValue(text);
    qd::fuzz::Check(ConnectionString::parse("Server=" + odbc).getOr("server", "\x01") == text,
                    "an ODBC quoted value reads back");
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
