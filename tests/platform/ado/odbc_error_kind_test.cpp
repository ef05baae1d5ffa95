#include <gtest/gtest.h>

#include "platform/ado/odbc_session.h"

namespace qd::ado {
namespace {

// What callers see for the diagnostic records a driver such as FreeTDS sends:
// the refused login cannot be produced by the SQLite driver, so the mapping
// from diagnostics to numbers is checked on its own.
TEST(OdbcErrorKindTest, DiagnosticsMapToTheNumbersCallersTest) {
  struct Case {
    const char* state;
    long native;
    bool connecting;
    long number;
  } cases[] = {
      {"28000", 18456, true, -2147217843},   // login failed
      {"42000", 18456, true, -2147217843},   // login failed reported under another state
      {"42000", 18456, false, -2147217900},  // a statement error that happens to carry 18456
      {"HYT00", 0, false, -2147217871},      // time-out
      {"HYT01", 0, true, -2147217871},      {"23000", 2627, false, -2147217873},  // integrity
      {"08001", 0, true, -2147467259},                                            // cannot reach the server
      {"IM002", 0, true, -2147467259},                                            // no such data source
      {"42S02", 208, false, -2147217900},                                         // invalid object name
  };
  for (const auto& c : cases) {
    ProviderError e(odbcErrorKind(c.state, c.native, c.connecting), "text", "source");
    EXPECT_EQ(e.number(), c.number) << c.state << " " << c.native;
  }
}

}  // namespace
}  // namespace qd::ado
