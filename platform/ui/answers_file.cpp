/*
 * Parses an answers file into two lists, pattern answers from lines starting with '/' and answers
 * in order from the other lines; Next then hands them out one prompt at a time. Load reads the
 * file within a size limit and puts the path in front of any parse error.
 */
#include "platform/ui/answers_file.h"

#include <stdexcept>

#include "base/bounded_file.h"
#include "base/text.h"
#include "base/wildcard.h"

namespace qd::ui {
namespace {

// An answer as written after a pattern or on its own line.
FileAnswer ReadAnswer(std::string_view written, int32_t lineNumber) {
  // Leading blanks are dropped first, so in "/p/ = =  x" the exact text is "  x"; an answer
  // without '=' is trimmed at both ends.
  const std::string_view trimmed = TrimLeft(written, kSpacesAndTabs);
  if (!trimmed.empty() && trimmed.front() == '=') return {std::string(trimmed.substr(1)), true, lineNumber};
  return {std::string(Trim(trimmed, kSpacesAndTabs)), false, lineNumber};
}

// Where the pattern of a pattern line ends: the first '/' after the opening one that is
// followed by blanks and '='.
size_t PatternEnd(std::string_view line) {
  // The search starts after the opening '/', and a '/' not followed by '=' belongs to the pattern,
  // so "/a/b/ = Yes" has the pattern "a/b".
  for (size_t slash = line.find('/', 1); slash != std::string_view::npos; slash = line.find('/', slash + 1)) {
    const size_t next = line.find_first_not_of(kSpacesAndTabs, slash + 1);
    if (next != std::string_view::npos && line[next] == '=') return slash;
  }
  return std::string_view::npos;
}

}  // namespace

AnswersFile AnswersFile::Parse(std::string_view content) {
  // A UTF-8 byte-order mark is skipped so it is not read as part of the first answer.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  AnswersFile answers;
  int32_t lineNumber = 0;
  // The loop runs once even for empty content and stops after the last line, so a final '\n' adds
  // no extra empty line.
  for (std::string_view rest = content; !rest.empty() || lineNumber == 0;) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++lineNumber;
    // CRLF line endings are accepted by dropping the '\r'.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view start = TrimLeft(line, kSpacesAndTabs);
    if (start.empty() || start.front() == '#') continue;
    if (start.front() == '/') {
      const size_t patternEnd = PatternEnd(start);
      if (patternEnd == std::string_view::npos) {
        throw std::runtime_error("answers file line " + std::to_string(lineNumber) +
                                 ": a line starting with '/' must read /pattern/ = answer "
                                 "(write =/text for an answer that starts with '/')");
      }
      // A '=' is always found here, since PatternEnd has already checked that one follows the
      // closing slash.
      const size_t equals = start.find('=', patternEnd);
      answers.patterns_.push_back(
          {std::string(start.substr(1, patternEnd - 1)), ReadAnswer(start.substr(equals + 1), lineNumber)});
      continue;
    }
    answers.inOrder_.push_back(ReadAnswer(start, lineNumber));
  }
  return answers;
}

AnswersFile AnswersFile::Load(const std::string& path) {
  std::string content;
  const FileReadResult read = ReadBoundedFile(path, kMaxFileBytes, content);
  // A failed read, such as a file that is too large or not regular, is described and thrown before
  // any parsing is done.
  if (!read.ok()) throw std::runtime_error(DescribeFileRead(read, "the answers file", path, kMaxFileBytes));
  try {
    return Parse(content);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

std::optional<FileAnswer> AnswersFile::Next(std::string_view prompt) {
  for (const PatternAnswer& pattern : patterns_) {
    // Patterns are tried in file order and are never used up, so the first match answers every
    // prompt it matches; only in-order answers are consumed.
    if (MatchesWildcard(prompt, pattern.pattern)) return pattern.answer;
  }
  if (inOrder_.empty()) return std::nullopt;
  FileAnswer answer = std::move(inOrder_.front());
  inOrder_.pop_front();
  return answer;
}

}  // namespace qd::ui
