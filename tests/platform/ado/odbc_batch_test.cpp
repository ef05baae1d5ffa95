// Batches over ODBC: every result of a batch is read, so that the statements after one that
// returns rows run, and their first error reaches the caller. A stand-in driver scripts the
// results (SQLite's ODBC driver refuses a batch that starts with a query).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/automation/error.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace qd::ado {
namespace {

using testing::TempFolder;

class OdbcBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = folder_.file("driver.log");
    setenv("QD_BATCH_DRIVER_LOG", log_.c_str(), 1);
    connection_ = MakeRef<Connection>();
    connection_->Open(std::string("Driver=") + QD_BINARY_DIR + "/tests/fixtures/libqd_fixture_batch_driver.so");
  }
  void TearDown() override { unsetenv("QD_BATCH_DRIVER_LOG"); }

  // The error a call raises, as number and text; 0 and "" when it raises none.
  template <typename F>
  std::pair<int32_t, std::string> ErrorOf(F&& call) {
    try {
      call();
    } catch (const AutomationError& e) {
      return {e.number(), e.info().description};
    }
    return {0, ""};
  }
  bool Cancelled() const { return std::filesystem::exists(log_); }

  TempFolder folder_;
  std::string log_;
  Ref<Connection> connection_;
};

TEST_F(OdbcBatchTest, ErrorOfAStatementAfterRowsIsRaised) {
  struct Case {
    const char* batch;
    const char* error;  // "" when the batch succeeds
  } cases[] = {
      {"ROWS 2; FAIL Invalid object name 'Missing'.", "Invalid object name 'Missing'."},
      {"ROWS 0; COUNT 1; FAIL first; FAIL second", "first"},
      {"COUNT 1; ROWS 2; FAIL after the query", "after the query"},
      {"ROWS 2; COUNT 3; ROWS 1", ""},
  };
  for (const Case& c : cases) {
    auto [number, text] = ErrorOf([&] { connection_->Execute(c.batch); });
    EXPECT_EQ(text, c.error) << c.batch;
    EXPECT_EQ(number, *c.error ? -2147217900 : 0) << c.batch;
    EXPECT_FALSE(Cancelled()) << c.batch;
    EXPECT_EQ(connection_->State(), adStateOpen);
  }
}

TEST_F(OdbcBatchTest, ForwardOnlyReadToTheEndReadsTheRestOfTheBatch) {
  Ref<Recordset> rows = connection_->ExecuteForwardOnly("ROWS 2; FAIL Invalid object name 'Missing'.", 0);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->Value(0).ToLong(), 1);
  rows->MoveNext();
  EXPECT_EQ(rows->Value(0).ToLong(), 2);
  auto [number, text] = ErrorOf([&] { rows->MoveNext(); });
  EXPECT_EQ(text, "Invalid object name 'Missing'.");
  EXPECT_FALSE(Cancelled());
}

}  // namespace
}  // namespace qd::ado
