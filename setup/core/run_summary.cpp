#include "setup/core/run_summary.h"

#include <mutex>

#include "common/report.h"
#include "platform/ui/message_box.h"
#include "setup/core/error_box.h"

namespace qd::setup {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_problems;
}  // namespace

void RecordProblem(const std::string& problem) {
  std::lock_guard lock(g_mutex);
  g_problems.push_back(problem);
}

std::vector<std::string> RecordedProblems() {
  std::lock_guard lock(g_mutex);
  return g_problems;
}

void ResetRecordedProblems() {
  std::lock_guard lock(g_mutex);
  g_problems.clear();
}

std::string ProblemSummary() {
  std::vector<std::string> problems = RecordedProblems();
  if (problems.empty()) return {};
  std::string text = "The update could not do everything (" + std::to_string(problems.size()) +
                     (problems.size() == 1 ? " problem" : " problems") + "):";
  for (const std::string& problem : problems) text += "\r\n- " + problem;
  return text;
}

void ReportProblemSummary() {
  std::string summary = ProblemSummary();
  if (summary.empty()) return;
  Report("", "Main").Log(summary);
  try {
    ui::MessageBox(summary, ui::kOkOnly | ui::kExclamation, kProgramTitle);
  } catch (...) {
  }
}

}  // namespace qd::setup
