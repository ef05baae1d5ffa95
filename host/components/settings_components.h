#pragma once
// Components for settings, issue links and script logging, created by program
// identifier: CQdSetting ("QdBrnX20.CQdSetting") reads the settings table of
// the licences store; CQdIssueMgr ("QdRazeruzIre65.CQdIssueMgr") makes the
// token that stands for an issue in links; CQdScriptEventLogger
// ("QdSysutils40.CQdEventLogger") writes a script's messages to the event log.

#include <cstdint>
#include <string>

#include "platform/ado/connection.h"
#include "platform/automation/object.h"

namespace qd {

// Setting numbers the components read from tblSettings.
inline constexpr int32_t kSettingJobMode = 319;
inline constexpr int32_t kSettingIssueTokenKey = 5001;

class CQdSetting : public Object {
 public:
  const ClassInfo* Class() const override;
  // tValue of the row nID = lngSettingID of tblSettings; "" when there is none.
  std::string GetSettingValue(ado::Connection& connection, int32_t lngSettingID) const;
};

class CQdIssueMgr : public Object {
 public:
  const ClassInfo* Class() const override;
  // URL-safe token for a record of a project: HMAC-SHA256 over
  // "<ProjectID>:<recordID>" keyed with setting 5001 of the licences store
  // (DSType 8), in base64url without padding. No key raises error 5.
  std::string EncryptIssueID(int32_t lngRecordID, Object& oProject, const Variant& oApplication) const;

  // The token for a key and a message (exposed for checks).
  static std::string Token(const std::string& key, const std::string& message);
};

class CQdScriptEventLogger : public Object {
 public:
  const ClassInfo* Class() const override;
  // Messages go to the thread's shared event logger.
  void LogEvent(const std::string& strMessage, int32_t lngEventType, int32_t lngCallerLevel) const;
};

}  // namespace qd
