/*
 * Reads and records the installed build in the product's ini file, and reads the .NET Framework 4
 * release number from the registry to check the minimum framework. UpdateBuildNumber refuses a
 * server folder that is not a full path, and it journals the old build before writing the new one.
 */
#include "setup/core/talvo_version.h"

#include "common/registry_access.h"
#include "common/report.h"
#include "platform/os/paths.h"
#include "setup/core/deploy_journal.h"
#include "setup/core/run_summary.h"
#include "setup/core/special_folder.h"

namespace qd {

std::string TalvoVersion::GetCurrentBuildNumber() {
  Report r(kClassName, "GetCurrentBuildNumber");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, std::string(), [&] {
    r.At(1);
    return ini_.GetValue(kSection, kKey);
  });
}

bool TalvoVersion::UpdateBuildNumber(const std::string& strNewBuild) {
  Report r(kClassName, "UpdateBuildNumber");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, false, [&] {
    r.At(1);
    // An empty build returns false without recording a problem.
    if (strNewBuild.empty()) return false;
    // A server folder that is no full path ("0": no BrinmorPath) holds no brinmor.ini.
    const std::string& iniPath = ini_.Path();
    if (!CQdSpecialFolder::IsFullPath(iniPath)) {
      setup::RecordProblem("Build not recorded: " + strNewBuild + " (the server folder is not a full path: " + iniPath +
                           ")");
      return false;
    }
    r.At(2);
    // The previous value is journaled before the write, so the journal holds it whatever SetValue
    // then does.
    setup::JournalBuild(os::ToHostPath(iniPath), ini_.GetValue(kSection, kKey));
    if (ini_.SetValue(kSection, kKey, strNewBuild)) return true;
    setup::RecordProblem("Build not recorded: " + strNewBuild + " in " + iniPath + " (see the log)");
    return false;
  });
}

int32_t NetInstallation::NET4_Release() {
  Report r(kClassName, "NET4_Release");
  return GuardOr(
      r, int32_t{0},
      [&] {
        Variant value = basCQdRegistry::GetRegistryValue(
            os::RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\", "v4\\Full", "Release");
        // A missing value gives 0, so every version check below then fails.
        return value.IsEmpty() ? 0 : value.ToLong();
      },
      true);
}

// The minimum release numbers documented for 4.5.2 and 4.6.1.
bool NetInstallation::NET_4_5_2_Or_Higher() { return NET4_Release() >= 379893; }
bool NetInstallation::NET_4_6_1_Or_Higher() { return NET4_Release() >= 394254; }

bool NetInstallation::MeetsRequirements() {
  try {
    // Only 4.6.1 or later meets the requirement: a release of 394253 fails and 394254 passes.
    return NET_4_6_1_Or_Higher();
  } catch (...) {
    ClearCurrentError();
    return false;
  }
}

}  // namespace qd
