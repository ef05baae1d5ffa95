/*
 * Settings, issue-token and event-log components for macro scripts. CQdSetting reads one value
 * from tblSettings, and CQdIssueMgr uses it to fetch the token key from a data store of the
 * project. CQdIssueMgr then signs "ProjectID:recordID" with HMAC-SHA256 and writes the MAC in a
 * 64-letter URL-safe alphabet. CQdScriptEventLogger passes script messages to the global event
 * logger.
 */
#include "host/components/settings_components.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "common/event_logger.h"
#include "host/components/account_managers.h"
#include "host/utilities.h"
#include "platform/automation/error.h"

namespace qd {

std::string CQdSetting::GetSettingValue(ado::Connection& connection, int32_t lngSettingID) const {
  Ref<ado::Recordset> rs =
      connection.Execute("SELECT [tValue] FROM [tblSettings] WHERE [nID] = " + std::to_string(lngSettingID));
  // A missing row gives empty text, which EncryptIssueID treats as an unset key.
  std::string value = rs && !rs->Eof() ? ToText(rs->Value(0)) : std::string();
  CloseRecordset(rs);
  return value;
}

std::string CQdIssueMgr::Token(const std::string& key, const std::string& message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length))
    RaiseError(err::AutomationError, "CQdIssueMgr", "HMAC-SHA256 failed");
  // One letter for each 6-bit value, in the URL-safe base64 order, with no padding added.
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  // Bytes are fed in eight bits at a time and drained six at a time. A 32-byte SHA-256 MAC is 256
  // bits, which gives 42 letters with 4 bits left over.
  for (unsigned int i = 0; i < length; ++i) {
    bits = (bits << 8) | mac[i];
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3F];
    }
  }
  // The leftover bits are shifted up and filled with zeros to make one more letter, so a 32-byte
  // MAC ends as 43 letters.
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3F];
  return out;
}

std::string CQdIssueMgr::EncryptIssueID(int32_t lngRecordID, Object& oProject, const Variant&) const {
  Ref<Object> stores = oProject.Get("GetAllDataStores").ToObject();
  // Each step yields null when the step before it did, so any missing link ends in the single
  // error below.
  Ref<Object> licences = stores ? stores->Get("Item", {Variant(8)}).ToObject() : nullptr;
  Ref<Object> connection = licences ? licences->Call("GetConnection", {Variant(1)}).ToObject() : nullptr;
  auto* ado = dynamic_cast<ado::Connection*>(connection.get());
  if (!ado) RaiseError(err::InvalidProcedureCall, "CQdIssueMgr", "The project has no licences data store");
  std::string key = CQdSetting().GetSettingValue(*ado, kSettingIssueTokenKey);
  if (key.empty())
    RaiseError(err::InvalidProcedureCall, "CQdIssueMgr",
               "The key of issue tokens (setting " + std::to_string(kSettingIssueTokenKey) + ") is not set");
  // For project ID P1 and record 42 the signed message is P1:42, so the same record in another
  // project gets a different token.
  std::string message = ToText(oProject.Get("ProjectID")) + ":" + std::to_string(lngRecordID);
  return Token(key, message);
}

void CQdScriptEventLogger::LogEvent(const std::string& strMessage, int32_t lngEventType, int32_t lngCallerLevel) const {
  basEventLogger::LogGlobalEvent(strMessage, nullptr, lngEventType, lngCallerLevel);
}

const ClassInfo* CQdSetting::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdSetting>("CQdSetting")
          .Method("GetSettingValue",
                  [](CQdSetting& s, Args a) {
                    // The first argument must be an ADO connection object; anything else raises
                    // TypeMismatch before any query runs.
                    auto* connection = dynamic_cast<ado::Connection*>(a[0].ToObject().get());
                    if (!connection)
                      RaiseError(err::TypeMismatch, "CQdSetting", "GetSettingValue needs an ADO connection");
                    return s.GetSettingValue(*connection, a[1].ToLong());
                  },
                  {2, 2})
          .Build();
  return &info;
}

const ClassInfo* CQdIssueMgr::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdIssueMgr>("CQdIssueMgr")
          .Method("EncryptIssueID",
                  [](CQdIssueMgr& m, Args a) {
                    Ref<Object> project = a[1].ToObject();
                    // A project argument that is not an object raises ObjectRequired before any
                    // data store is touched.
                    if (!project) RaiseError(err::ObjectRequired, "CQdIssueMgr", "EncryptIssueID needs the project");
                    return m.EncryptIssueID(a[0].ToLong(), *project, a.Opt(2, Variant::Nothing()));
                  },
                  {2, 3})
          .Build();
  return &info;
}

const ClassInfo* CQdScriptEventLogger::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdScriptEventLogger>("CQdEventLogger")
          .Method("InitializeEventLogger", [](CQdScriptEventLogger&, Args) {}, {0, -1})
          .Method("LogEvent",
                  [](CQdScriptEventLogger& l, Args a) {
                    // An omitted event type defaults to 4 and an omitted caller level to 1.
                    l.LogEvent(ToText(a[0]), ToLong(a.Opt(2, Variant(4))), ToLong(a.Opt(3, Variant(1))));
                  },
                  {1, 4})
          .Build();
  return &info;
}

}  // namespace qd
