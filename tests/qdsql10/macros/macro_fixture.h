#pragma once
// A temporary machine prefix holding a small project on SQLite: the
// definition store C:\Data\Sales02.def (Jet) with tblMacros, and the users,
// licences, data, dictionary and roles stores beside it, with the
// application log captured in memory and the clock fixed at 2024-03-07.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/event_logger.h"
#include "host/components/application.h"
#include "host/utilities.h"
#include "host/project.h"
#include "platform/automation/error.h"
#include "platform/automation/ole_date.h"
#include "platform/os/application_log.h"
#include "platform/os/prefix.h"
#include "platform/os/program_info.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/expression.h"
#include "qdsql10/macros/macro_collection.h"

namespace qd::testing {

// Runs SQL on a SQLite file; fails the test on an error.
inline void RunSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text << "\n" << sql;
}

// The first column of each row of a query, as text ("NULL" for Null).
inline std::vector<std::string> QuerySql(const std::filesystem::path& file, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto* text = sqlite3_column_text(st, 0);
      rows.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

class MacroFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("qd-macros-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    data_ = root_ / "drive_c" / "Data";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(root_ / "drive_c" / "app");
    prefix_ = std::make_unique<os::ScopedMachinePrefix>(root_);
    os::setProgramIdentityOverride(os::ProgramIdentity{"C:\\app", "qdsql10"});
    os::captureApplicationLog(true);
    os::clearCapturedApplicationEvents();
    ResetEventLoggerThreadStateForTesting();
    ClearCurrentError();
    // 2024-03-07 10:30, a Thursday.
    SetClockForTesting([] { return 45358.4375; });
    RunSql(DefFile(), "CREATE TABLE tblMacros (tName TEXT, tFunctionName TEXT, nType INTEGER, nUsageType INTEGER, "
                      "tValuesSource TEXT);");
  }

  void TearDown() override {
    SetClockForTesting({});
    ResetEventLoggerThreadStateForTesting();
    os::captureApplicationLog(false);
    os::setProgramIdentityOverride(std::nullopt);
    prefix_.reset();
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path DefFile() const { return data_ / "Sales02.def"; }
  std::filesystem::path MacroFolder() const { return data_ / "Sales"; }

  Ref<CQdDataStore> DefStore() const {
    return MakeRef<CQdDataStore>(64, 1, "C:\\Data", "Sales02.def", "Provider=SQLite;Data Source=" + DefFile().string());
  }

  void AddMacro(const std::string& name, const std::string& function, int type = 1) {
    RunSql(DefFile(), "INSERT INTO tblMacros (tName, tFunctionName, nType) VALUES ('" + name + "', '" + function + "', " +
                          std::to_string(type) + ");");
  }

  Ref<CQdMacroCollection> Initialized(const Variant& app = Variant::Nothing()) {
    auto macros = MakeRef<CQdMacroCollection>();
    std::string folder = "ignored";
    macros->Initialize(DefStore(), folder, app);
    folder_ = folder;
    return macros;
  }

  // Events of the captured log whose text contains the part.
  std::vector<std::string> EventsWith(const std::string& part) const {
    std::vector<std::string> found;
    for (const auto& e : os::capturedApplicationEvents())
      if (e.text.find(part) != std::string::npos) found.push_back(e.text);
    return found;
  }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path root_, data_;
  std::string folder_;
  std::unique_ptr<os::ScopedMachinePrefix> prefix_;
};

}  // namespace qd::testing
