#pragma once
// File and folder selection. There is no desktop: a path is asked for on the
// terminal, or given by the unattended answer when one is configured, or the
// selection is empty (cancelled). Tests and the setup program may install a
// handler that answers instead.

#include <functional>
#include <optional>
#include <string>

namespace qd::ui {

enum class PathDialogKind { SaveFile = 1, OpenFile = 2, Folder = 3 };

struct PathDialogRequest {
  PathDialogKind kind = PathDialogKind::OpenFile;
  std::string title;
  std::string filter;            // "Text files|*.txt|All files|*.*" (files only)
  std::string defaultExtension;  // appended to a typed file name without one
  std::string initialFolder;
};

// Returns the chosen path, or nothing when cancelled.
using PathDialogHandler = std::function<std::optional<std::string>(const PathDialogRequest&)>;

// The chosen path, trimmed; the empty text when cancelled or when nobody can answer.
// Order: the installed handler; else the unattended answer; else a prompt on
// the terminal when standard input is one; else the empty text.
std::string AskForPath(const PathDialogRequest& request);

// Replaces the handler for this process; an empty function removes it.
void SetPathDialogHandler(PathDialogHandler handler);

// The answer every selection gets in an unattended run (nothing: no such answer).
void SetUnattendedPathAnswer(std::optional<std::string> answer);

}  // namespace qd::ui
