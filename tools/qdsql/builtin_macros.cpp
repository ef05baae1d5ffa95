/*
 * Describes the functions of the built-in macro script as static data and prints them as a
 * three-column table. Each row gives a function's name, a plain-text account of its result and
 * what it reads to get that result. Nothing here runs a macro, opens a store or reads a project.
 * ListBuiltinMacros is the only reader of the array and passes the rows to WriteTable in array
 * order, so the listing follows the array's order and a new entry appears with no other change.
 */
#include "tools/qdsql/builtin_macros.h"

#include <string>
#include <vector>

#include "tools/qdsql/row_writer.h"

namespace qd::qdsql {

namespace {

// One row of the listing. All three members point at string literals of kBuiltins, so a row owns
// nothing and every pointer stays valid for the whole run; the array is constexpr and never
// changes.
struct BuiltinMacro {
  // The name shown in the Function column. Some entries stand for a family given in the returns
  // text, for example GetMacro7DaysFromNow also covering the 30, 31, 60 and 90 day forms, and
  // those siblings get no row of their own.
  const char* function;
  // Free text for the Returns column. For entries that begin with "rewrites" or name an operator,
  // it describes how the condition is rewritten rather than a value, as for GetMacroIsNull or
  // GetMacroThisYearRange.
  const char* returns;
  // Free text for the Needs column: the clock (which --now replaces), the query's recordId or
  // revisionHistory, Application members, or stores named by DSType with their tables and columns;
  // "nothing" marks a macro with no input.
  const char* needs;
};

// Stores are named by DSType: 16 users (tblUser: nID, tName, tUserName,
// fDeleted), 32 the project's records (tblDts), 64 definitions.
constexpr BuiltinMacro kBuiltins[] = {
    {"GetMacroToday", "today, yyyy/m/d", "the clock (--now)"},
    {"GetMacro1stDayWeek", "Sunday of this week", "the clock"},
    {"GetMacroLastDayWeek", "Saturday of this week", "the clock"},
    {"GetMacroFirstDayNextWeek", "Sunday of next week", "the clock"},
    {"GetMacroLastDayNextWeek", "Saturday of next week", "the clock"},
    {"GetMacroFirstDayLastWeek", "Sunday of last week", "the clock"},
    {"GetMacroLastDayLastWeek", "Saturday of last week", "the clock"},
    {"GetMacro31DaysAgo", "today - 31 days", "the clock"},
    {"GetMacro7DaysFromNow", "today + 7 days (also 30, 31, 60, 90: GetMacro30DaysFromNow ...)", "the clock"},
    {"GetMacroThisYear", "January 1 of this year", "the clock"},
    {"GetMacroLastDayYear", "December 31 of this year", "the clock"},
    {"GetMacroThisMonth", "the first day of this month", "the clock"},
    {"GetMacroLastDayMonth", "the last day of this month", "the clock"},
    {"GetMacroFirstDayLastMonth", "the first day of last month", "the clock"},
    {"GetMacroLastDayLastMonth", "the last day of last month", "the clock"},
    {"GetMacroThisQuarter", "the first day of this quarter", "the clock"},
    {"GetMacroLastDayQuarter", "the last day of this quarter", "the clock"},
    {"GetMacroThisYearRange", "BETWEEN #m/d/yyyy# AND #m/d/yyyy# of this year (an operator)", "the clock"},
    {"GetMacroThisMonthRange", "the same for this month", "the clock"},
    {"GetMacroThisQuarterRange", "the same for this quarter", "the clock"},
    {"GetMacroIssueNumber", "the record ID", "recordId"},
    {"GetMacroProjectName", "the project's name", "Application (CurrentProject)"},
    {"GetMacroOwner", "the record's owner ID", "recordId; store 32 tblDts.nUserID"},
    {"GetMacroOriginator", "the record's originator ID", "recordId; store 32 tblDts.nOriginatorID"},
    {"GetMacroDevOwner", "the record's Dev_Owner", "recordId; store 32 tblDts.Dev_Owner"},
    {"GetMacroEmployee", "the record's Employee", "recordId; store 32 tblDts.Employee"},
    {"GetMacroManager", "the record's Manager", "recordId; store 32 tblDts.Manager"},
    {"GetMacroSubmitter", "the record's submitter ID", "recordId; store 32 main table nSubmitterID"},
    {"GetMacroOriginatorName", "the originator's full name", "recordId; stores 32 and 16"},
    {"GetMacroPreviousOwner", "the previous owner's ID", "revisionHistory (field 11); store 16"},
    {"GetMacroUser", "the current user's full name; with a revision history the updater's, quoted",
     "Application.User (--user); store 16 tblUser"},
    {"GetMacroUserID", "the current user's ID", "Application.User; store 16 tblUser"},
    {"GetMacroContainsUser", "%logon name% (for Like)", "Application.User"},
    {"GetMacroUserCompany", "the user's company name", "Application.User; store 16 tblUser.nCompanyName"},
    {"GetMacroAccessibleToMe", "the name of the user's Accessible_To", "Application.User; store 16"},
    {"GetMacroAccessibleToMeID", "the user's Accessible_To ID (the column name for admins)",
     "Application.User; store 16; groups"},
    {"GetMacroMyWorkTeam", "the name of the user's work team", "Application.User; store 16; field nAssignedWorkTeam"},
    {"GetMacroWorkTeamMembers", "IDs of the record's work team, joined by ;", "recordId; stores 32 and 16"},
    {"GetMacroGroupList", "all group names, joined by ,", "store 16; group manager"},
    {"GetMacroLevel1Approvers", "IDs of the level 1 approvers (also 2, 3), joined by ;",
     "recordId; store 32 Voters_ID1; store 16"},
    {"GetMacroStakeholders", "the record's Stakeholders (IDs)", "recordId; field Stakeholders"},
    {"GetMacroBusinessOwner", "the record's Business_Owner", "recordId; field Business_Owner"},
    {"GetMacroReqNotifSubject", "a notification subject", "recordId; stores 32 and 64"},
    {"GetMacroEncIssueNumber", "the encrypted record ID", "recordId; issue manager component"},
    {"GetMacroResourceRequestor", "the requestor's full name", "recordId; stores 2048 and 16"},
    {"GetMacroResourceOwner", "the resource owner's full name", "recordId; stores 2048 and 16"},
    {"GetMacroRequestorDir", "the director of the requestor's department", "recordId; stores 2048, 16, 4096"},
    {"GetMacroResourceEmployeeMgr", "the employee's department responsible", "recordId; stores 2048, 16, 4096"},
    {"GetMacroActionRequestor", "the record's submitter ID", "recordId; store 32"},
    {"GetMacroEmployeeMgr", "the responsible of the employee's department", "an employee ID; stores 16, 4096"},
    {"GetMacroEmployeeSupervisor", "the employee's Supervisor", "an employee ID; store 16"},
    {"GetMacroEmployeeMgr_RequestedAsset", "GetMacroEmployeeMgr of the asset's owner", "recordId; stores 32, 16"},
    {"GetMacroEmployeeSupervisor_RequestedAsset", "GetMacroEmployeeSupervisor of the asset's owner",
     "recordId; stores 32, 16"},
    {"GetMacroCustomApprovers_RequestedAsset", "the record's Custom_Approvers", "recordId; field Custom_Approvers"},
    {"GetMacroSrSysAnalyst", "the first user of that job title (also DirITBusiness, DirITInfrastructure, ...)",
     "store 16 tblUser.Job_Title"},
    {"GetMacroAssetResponsible", "the Responsible of the record's Level_2", "recordId; store 32"},
    {"GetMacroDelegateForIDs", "IDs of the users the current user delegates for", "Application.User; store 16"},
    {"GetMacroCurrentLicense", "the session's licence name", "Application.Properties(\"1\"); store 16 License"},
    {"GetFirstSurveyViewBaseURL", "the first survey view URL (GetFirstSSVBaseURL: self-service)", "store 256"},
    {"GetMacroIsNull", "rewrites the condition: Is Null", "nothing"},
    {"GetMacroNotIsNull", "rewrites the condition: Is Not Null", "nothing"},
    {"GetMacroIsUserInGroup", "true when the updater is in the group named by the value", "revisionHistory; store 16"},
    {"GetMacroMyOrgLevel", "rewrites: the field Like each of the user's org levels", "Application.User; store 16"},
    {"GetMacroMyDepartment", "rewrites: the field equal to each of the user's departments",
     "Application.User; stores 16, 4096"},
    {"GetMacroDelegateFor", "rewrites: a multi-choice field holding a name the user delegates for",
     "Application.User; store 16"},
    {"GetMacroUserAccessibleCompanies", "rewrites: IN (the user's companies)", "Application.User; store 16"},
    {"GetMacroCurrentAsset", "the session's asset ID, compared as an ID", "Application.Properties(\"2\")"},
    {"IsAccessibleDepartment", "1 = 1 for feature 131, else the user's department",
     "Application.Features; stores 16, 4096"},
    {"IsAccessibleLocation", "1 = 1 for feature 132, else IN (the user's locations)",
     "Application.Features; stores 16, 32"},
    {"GetMacroSessionParam", "the choice text of the session value of the condition's field",
     "Application.Properties(field ID)"},
    {"GetMacroSessionParamOpt", "the same, or 1 = 1 without a session value", "Application.Properties(field ID)"},
};

}  // namespace

// Copies every entry of kBuiltins into a row of strings and writes the rows under the headers
// Function, Returns and Needs; it takes no project, so `qdsql macros --builtin` works without one.
void ListBuiltinMacros(std::ostream& out) {
  // Each inner vector is one row and holds exactly three cells, matching the three headers passed
  // to WriteTable.
  std::vector<std::vector<std::string>> cells;
  // Each const char* is turned into a std::string here, so every entry must give all three
  // members; the cells keep the order function, returns, needs that the headers expect.
  for (const BuiltinMacro& macro : kBuiltins) cells.push_back({macro.function, macro.returns, macro.needs});
  // The header list and each row have the same length, three; adding a column means adding a
  // member, a cell above and a header here together.
  WriteTable({"Function", "Returns", "Needs"}, cells, out);
}

}  // namespace qd::qdsql
