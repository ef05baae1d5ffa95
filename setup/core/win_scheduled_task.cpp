/*
 * Deletes a Windows scheduled task by starting schtasks from the system folder with "/Delete /F
 * /TN" and the task name, after logging the command as a detail.
 */
#include "setup/core/win_scheduled_task.h"

#include "common/report.h"
#include "common/string_manipulation.h"
#include "fs/file_system.h"
#include "setup/core/process_launcher.h"
#include "setup/core/special_folder.h"

namespace qd {

void WinScheduledTask::Delete(const std::string& strTaskName) {
  Report r(kClassName, "Delete");
  r.Form(Report::LineForm::Comma);
  GuardOr(r, 0, [&] {
    r.At(1);
    std::string folder = CQdSpecialFolder().GetWinSysFolder();
    std::string tool = "schtasks.exe";
    bool check = true;
    std::string path = CQdFileSystem().ConcatenatePath(folder, tool);
    std::string command = QdStrMan_SurroundString(path, "\"", check) + " /Delete /F /TN ";
    check = true;
    command += QdStrMan_SurroundString(strTaskName, "\"", check);
    r.At(2);
    Report info(kClassName, "Delete");
    info.EventType(QdEventInformation).CallerLevel(QdLogDetail);
    info.Log(std::string(kClassName) + ".Delete, Deleting task with: " + command);
    r.At(3);
    // The program's result is not checked here; an exception ends in GuardOr's fallback 0, which
    // Delete discards.
    StartProgram(command, false);
    return 0;
  });
}

}  // namespace qd
