#pragma once
// A scheduled task of the machine, removed with the platform's task tool.

#include <string>

namespace qd {

class WinScheduledTask {
 public:
  static constexpr const char* kClassName = "WinScheduledTask";

  // Starts schtasks.exe of the system folder to delete the task, without waiting. A task
  // that does not exist makes the tool fail in its own process; a tool that cannot start
  // is logged.
  void Delete(const std::string& strTaskName);
};

}  // namespace qd
