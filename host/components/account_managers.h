#pragma once
// The product's account components the macro scripts create by program
// identifier: CQdCOMIntHpr ("QdScrCOM.CQdCOMIntHpr") hands out an interface of
// an object; CQdGroupMgr ("QdBrnX20.CQdGroupMgr") and CQdUserMgr
// ("QdBrnX20.CQdUserMgr") read groups and memberships from the users store
// (tables tblGroups and tblUserGroups, see host/README.md).

#include <string>

#include "platform/ado/connection.h"
#include "platform/automation/object.h"

namespace qd {

class CQdCOMIntHpr : public Object {
 public:
  const ClassInfo* Class() const override;
  // Late-bound objects answer every interface by name: the object itself.
  Variant GetInt(const Variant& obj, const std::string& strInterfaceName) const { return obj; }
};

// Shared part: the users store the manager reads.
class CQdAccountStore : public Object {
 public:
  // oUsersDataStore: a data store object (GetConnection(1) gives its connection).
  void Initialize(const Variant& oUsersDataStore);

 protected:
  ado::Connection& Connection() const;

 private:
  Ref<Object> store_;
};

class CQdGroupMgr : public CQdAccountStore {
 public:
  const ClassInfo* Class() const override;
  // fAll: every group name, ordered by name; otherwise the groups of the user
  // with that logon name. An array (lower bound 0), empty when there is none.
  Variant GetGroups(bool fAll, const std::string& strLogonName = {}) const;
};

class CQdUserMgr : public CQdAccountStore {
 public:
  const ClassInfo* Class() const override;
  bool IsMemberOfGroup(const std::string& strLogonName, const std::string& strGroupName) const;
};

// Text enclosed in single quotes with every single quote doubled.
std::string QuotedSqlText(const std::string& text);

}  // namespace qd
