/*
 * Asks for a file or folder path from one of three sources, kept in process globals under a mutex:
 * an installed handler, a fixed unattended answer, or a prompt on the terminal. AskForPath copies
 * both globals under the lock and asks after releasing it. It then trims the reply and adds the
 * default extension to a file name that has none.
 */
#include "platform/ui/path_dialog.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>

#include "base/text.h"

namespace qd::ui {

namespace {

std::mutex g_mutex;
PathDialogHandler g_handler;
std::optional<std::string> g_unattended;

std::optional<std::string> PromptOnTerminal(const PathDialogRequest& request) {
  // Without a terminal on standard input this cancels without printing; the prompt goes to stderr
  // and the reply is read from std::cin.
  if (!::isatty(STDIN_FILENO)) return std::nullopt;
  std::fprintf(stderr, "%s%s%s path", request.title.c_str(), request.title.empty() ? "" : " - ",
               request.kind == PathDialogKind::Folder ? "Folder" : "File");
  if (!request.initialFolder.empty()) std::fprintf(stderr, " (in %s)", request.initialFolder.c_str());
  std::fprintf(stderr, ", empty to cancel: ");
  std::fflush(stderr);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  line = std::string(Trim(line, " \t\r\n"));
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace

std::string AskForPath(const PathDialogRequest& request) {
  PathDialogHandler handler;
  std::optional<std::string> unattended;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
    unattended = g_unattended;
  }
  std::optional<std::string> answer;
  // A handler takes precedence even when an unattended answer is set; a handler that returns
  // nothing cancels.
  if (handler) answer = handler(request);
  else if (unattended) answer = unattended;
  else answer = PromptOnTerminal(request);
  if (!answer) return {};
  std::string path(Trim(*answer, " \t\r\n"));
  if (request.kind != PathDialogKind::Folder && !request.defaultExtension.empty() && !path.empty()) {
    // Only the last path part is checked for a dot: "dir.v2/report" with "txt" becomes
    // "dir.v2/report.txt", while "report.old" stays as it is. An extension of "txt" or ".txt" adds
    // a single dot.
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') == std::string::npos) {
      std::string ext = request.defaultExtension;
      if (ext.front() != '.') ext.insert(ext.begin(), '.');
      path += ext;
    }
  }
  return path;
}

void SetPathDialogHandler(PathDialogHandler handler) {
  std::lock_guard lock(g_mutex);
  g_handler = std::move(handler);
}

void SetUnattendedPathAnswer(std::optional<std::string> answer) {
  std::lock_guard lock(g_mutex);
  g_unattended = std::move(answer);
}

}  // namespace qd::ui
