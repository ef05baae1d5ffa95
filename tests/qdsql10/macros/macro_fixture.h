#pragma once
// A temporary machine prefix holding a small project on SQLite: the
// definition store C:\Data\Sales02.def (Jet) with tblMacros, and the users,
// licences, data, dictionary and roles stores beside it, with the
// application log captured in memory and the clock fixed at 2024-03-07.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/event_logger.h"
#include "host/components/application.h"
#include "host/project.h"
#include "host/utilities.h"
#include "platform/automation/error.h"
#include "platform/automation/ole_date.h"
#include "platform/os/application_log.h"
#include "platform/os/prefix.h"
#include "platform/os/program_info.h"
#include "platform/scripting/dictionary.h"
#include "qdsql10/conditions/expression.h"
#include "qdsql10/macros/macro_collection.h"
#include "tests/support/common_fixture.h"
#include "tests/support/file_text.h"
#include "tests/support/sqlite_file.h"

namespace qd::testing {

class MacroFixture : public CommonFixture {
 protected:
  void SetUp() override {
    CommonFixture::SetUp();
    os::SetProgramIdentityOverride(os::ProgramIdentity{"C:\\app", "qdsql10"});
    data_ = root_ / "drive_c" / "Data";
    std::filesystem::create_directories(data_);
    // 2024-03-07 10:30, a Thursday.
    SetClockForTesting([] { return 45358.4375; });
    RunSql(DefFile(),
           "CREATE TABLE tblMacros (tName TEXT, tFunctionName TEXT, nType INTEGER, nUsageType INTEGER, "
           "tValuesSource TEXT);");
  }

  void TearDown() override {
    SetClockForTesting({});
    CommonFixture::TearDown();
  }

  std::filesystem::path DefFile() const { return data_ / "Sales02.def"; }
  std::filesystem::path MacroFolder() const { return data_ / "Sales"; }

  Ref<CQdDataStore> DefStore() const {
    return MakeRef<CQdDataStore>(64, 1, "C:\\Data", "Sales02.def", "Provider=SQLite;Data Source=" + DefFile().string());
  }

  void AddMacro(const std::string& name, const std::string& function, int type = 1) {
    RunSql(DefFile(), "INSERT INTO tblMacros (tName, tFunctionName, nType) VALUES ('" + name + "', '" + function +
                          "', " + std::to_string(type) + ");");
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
    for (const auto& e : os::CapturedApplicationEvents())
      if (e.text.find(part) != std::string::npos) found.push_back(e.text);
    return found;
  }

  static std::string Read(const std::filesystem::path& file) { return ReadFileText(file); }

  std::filesystem::path data_;
  std::string folder_;
};

}  // namespace qd::testing
