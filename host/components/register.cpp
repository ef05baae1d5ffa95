/*
 * Maps each program identifier to a factory that makes a new component on every creation. The
 * event logger is registered as QdSysutils40.CQdEventLogger but implemented by
 * CQdScriptEventLogger.
 */
#include "host/components/register.h"

#include "host/components/account_managers.h"
#include "host/components/settings_components.h"
#include "platform/automation/create_object.h"

namespace qd {

void RegisterHostComponents() {
  RegisterClass("QdScrCOM.CQdCOMIntHpr", [] { return Ref<Object>(new CQdCOMIntHpr); });
  RegisterClass("QdBrnX20.CQdGroupMgr", [] { return Ref<Object>(new CQdGroupMgr); });
  RegisterClass("QdBrnX20.CQdUserMgr", [] { return Ref<Object>(new CQdUserMgr); });
  RegisterClass("QdBrnX20.CQdSetting", [] { return Ref<Object>(new CQdSetting); });
  RegisterClass("QdRazeruzIre65.CQdIssueMgr", [] { return Ref<Object>(new CQdIssueMgr); });
  RegisterClass("QdSysutils40.CQdEventLogger", [] { return Ref<Object>(new CQdScriptEventLogger); });
}

}  // namespace qd
