#pragma once
// Registers the product components the macro scripts create by program
// identifier: "QdScrCOM.CQdCOMIntHpr", "QdBrnX20.CQdGroupMgr",
// "QdBrnX20.CQdUserMgr", "QdBrnX20.CQdSetting", "QdRazeruzIre65.CQdIssueMgr"
// and "QdSysutils40.CQdEventLogger". Safe to call again.

namespace qd {
void RegisterHostComponents();
}
