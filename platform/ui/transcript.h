#pragma once
// The transcript of an unattended run: one line per thing shown, appended to a file and
// written through at once, so that it is complete up to the moment a run stops.
//
//   <local time> <kind> <name>=<value> ...
//   2025-03-04T10:15:02.117 message title="Update" text="Stop the services?" buttons="Yes No" answer=Yes
//   source=answers:3
//
// A value is either one bare word or a text in double quotes, where a backslash, a double
// quote, a line feed, a carriage return and a tab are written \\ \" \n \r \t and other
// control characters \xHH; so every entry stays on one line however many lines its text has.

#include <string>
#include <string_view>

namespace qd::ui {

// The text in double quotes with the escapes above.
std::string TranscriptQuote(std::string_view text);

class TranscriptFile {
 public:
  // Opens the file for appending, creating it; throws std::runtime_error when it cannot.
  explicit TranscriptFile(const std::string& path);
  ~TranscriptFile();
  TranscriptFile(const TranscriptFile&) = delete;
  TranscriptFile& operator=(const TranscriptFile&) = delete;

  // Writes "<time> <entry>" as one line; a failed write is not reported (the run goes on).
  void Append(std::string_view entry);

 private:
  int fd_ = -1;
};

}  // namespace qd::ui
