/*
 * Script-creatable account components over a users data store: Initialize keeps the store object,
 * and each query asks that store again for an ADO connection through Connection(). Initialize must
 * therefore run before GetGroups or IsMemberOfGroup. Logon and group names reach the SQL only
 * through QuotedSqlText, and each Class() builds its method table once, on its first call.
 */
#include "host/components/account_managers.h"

#include "host/utilities.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"

namespace qd {

// Each quote is doubled right after it is copied, so O'Neil becomes 'O''Neil' and stays one SQL
// literal; empty text gives ''.
std::string QuotedSqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

void CQdAccountStore::Initialize(const Variant& oUsersDataStore) {
  // Nothing also counts as an object variant, so it is rejected separately; either failure raises
  // ObjectRequired and leaves any earlier store in place.
  if (!oUsersDataStore.IsObject() || oUsersDataStore.IsNothing())
    RaiseError(err::ObjectRequired, "CQdAccountStore", "Initialize needs the users data store");
  store_ = oUsersDataStore.ToObject();
}

ado::Connection& CQdAccountStore::Connection() const {
  if (!store_) RaiseError(err::ObjectVariableNotSet, "CQdAccountStore", "The manager is not initialized");
  // The connection is fetched anew on every call rather than cached, and anything other than an
  // ado::Connection raises TypeMismatch.
  Ref<Object> connection = store_->Call("GetConnection", {Variant(1)}).ToObject();
  auto* ado = dynamic_cast<ado::Connection*>(connection.get());
  if (!ado) RaiseError(err::TypeMismatch, "CQdAccountStore", "The users data store gave no ADO connection");
  return *ado;
}

namespace {
// Collects column 0 of every row as text and closes the recordset before returning; a null
// recordset or no rows gives an empty array.
Variant FirstColumn(ado::Connection& connection, const std::string& sql) {
  Ref<ado::Recordset> rs = connection.Execute(sql);
  std::vector<Variant> values;
  while (rs && !rs->Eof()) {
    values.push_back(Variant(ToText(rs->Value(0))));
    rs->MoveNext();
  }
  CloseRecordset(rs);
  return Variant(SafeArray::FromVector(std::move(values)));
}
}  // namespace

Variant CQdGroupMgr::GetGroups(bool fAll, const std::string& strLogonName) const {
  if (fAll) return FirstColumn(Connection(), "SELECT [tName] FROM [tblGroups] ORDER BY [tName]");
  return FirstColumn(
      Connection(),
      "SELECT G.[tName] FROM ([tblGroups] AS G INNER JOIN [tblUserGroups] AS M ON M.[nGroupID] = G.[nID])"
      " INNER JOIN [tblUser] AS U ON U.[nID] = M.[nUserID] WHERE U.[tUserName] = " +
          QuotedSqlText(strLogonName) + " ORDER BY G.[tName]");
}

bool CQdUserMgr::IsMemberOfGroup(const std::string& strLogonName, const std::string& strGroupName) const {
  Ref<ado::Recordset> rs = Connection().Execute(
      "SELECT COUNT(*) FROM ([tblGroups] AS G INNER JOIN [tblUserGroups] AS M ON M.[nGroupID] = G.[nID])"
      " INNER JOIN [tblUser] AS U ON U.[nID] = M.[nUserID] WHERE U.[tUserName] = " +
      QuotedSqlText(strLogonName) + " AND G.[tName] = " + QuotedSqlText(strGroupName));
  // COUNT(*) gives a single row; the null and Eof checks make a missing result read as not a
  // member.
  bool member = rs && !rs->Eof() && ToLong(rs->Value(0)) > 0;
  CloseRecordset(rs);
  return member;
}

const ClassInfo* CQdCOMIntHpr::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdCOMIntHpr, HostConversions>("CQdCOMIntHpr").Method("GetInt", &CQdCOMIntHpr::GetInt).Build();
  return &info;
}

const ClassInfo* CQdGroupMgr::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdGroupMgr, HostConversions>("CQdGroupMgr")
          .Method("Initialize", &CQdGroupMgr::Initialize)
          .Method("GetGroups",
                  [](CQdGroupMgr& m, Args a) {
                    // Omitted arguments mean fAll true and an empty logon name, so a script
                    // calling GetGroups() gets every group.
                    return m.GetGroups(a.Opt(0, Variant(true)).ToBool(), ToText(a.Opt(1, Variant(""))));
                  },
                  {0, 2})
          .Build();
  return &info;
}

const ClassInfo* CQdUserMgr::Class() const {
  static const ClassInfo info = ClassBuilder<CQdUserMgr, HostConversions>("CQdUserMgr")
                                    .Method("Initialize", &CQdUserMgr::Initialize)
                                    .Method("IsMemberOfGroup", &CQdUserMgr::IsMemberOfGroup)
                                    .Build();
  return &info;
}

}  // namespace qd
