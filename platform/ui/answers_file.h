#pragma once
// The answers of an unattended run, read from a UTF-8 text file, one answer a line:
//
//   # a comment                 lines starting with '#' and blank lines are skipped
//   Yes                         the answer to the next prompt, in order
//   /*stop the services*/ = No  the answer to every prompt whose text matches the pattern
//   =  two spaces first         '=' starts an exact text (kept as written, blanks too)
//
// An answer is a button word (OK, Cancel, Abort, Retry, Ignore, Yes, No, without case) or
// a button's number (1..n, left to right) for a message box, or the text for an input box
// ("Cancel" cancels an input box; "=Cancel" is the text Cancel). Plain answers are
// trimmed; write '=' before a text that is empty, has blanks at its ends or starts with
// '#', '/' or '='.
//
// A pattern is the Windows wildcard ('*' any run of characters, '?' one character, no
// case) matched against the prompt's whole text; it ends at the first '/' that is followed
// by '=' (blanks between are allowed). A matching pattern wins over the answers in order
// and is never used up; the first matching pattern in the file counts. A prompt no pattern
// matches takes the next answer in order.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::ui {

struct FileAnswer {
  std::string value;   // trimmed, or exactly as written after '='
  bool exact = false;  // written after '='
  int32_t lineNumber = 0;
};

class AnswersFile {
 public:
  AnswersFile() = default;

  // Throws std::runtime_error naming the line of a '/' line that is not a pattern line.
  static AnswersFile Parse(std::string_view content);
  // The largest answers file read; a larger one, or one that is not a regular file, is refused.
  static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 20;

  // Throws std::runtime_error when the file cannot be read or a line is malformed.
  static AnswersFile Load(const std::string& path);

  // The answer for a prompt: the first matching pattern's, else the next answer in order
  // (used up); nothing when neither is left.
  std::optional<FileAnswer> Next(std::string_view prompt);

 private:
  struct PatternAnswer {
    std::string pattern;
    FileAnswer answer;
  };
  std::vector<PatternAnswer> patterns_;
  std::deque<FileAnswer> inOrder_;
};

}  // namespace qd::ui
