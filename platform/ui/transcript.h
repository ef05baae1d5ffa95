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
// A text longer than kMaxTranscriptText bytes is cut there, followed by
// " ... (N bytes left out)", so that no entry grows with what a program put in a box.

#include <string>
#include <string_view>

namespace qd::ui {

inline constexpr std::size_t kMaxTranscriptText = 4096;

// The text in double quotes with the escapes above, cut as said above.
std::string TranscriptQuote(std::string_view text);

class TranscriptFile {
 public:
  // Opens the file for appending, creating it; throws std::runtime_error when it cannot or
  // when the path names something else than a regular file.
  explicit TranscriptFile(const std::string& path);
  ~TranscriptFile();
  TranscriptFile(const TranscriptFile&) = delete;
  TranscriptFile& operator=(const TranscriptFile&) = delete;

  // Writes "<time> <entry>" as one line. A failed write (a full disk) does not stop the
  // run; Failure() says what went wrong, and the run then ends as failed.
  void Append(std::string_view entry);

  // Why a write failed, the first time one did; empty while every write succeeded.
  const std::string& Failure() const noexcept { return failure_; }

 private:
  std::string path_;
  std::string failure_;
  int fd_ = -1;
};

}  // namespace qd::ui
