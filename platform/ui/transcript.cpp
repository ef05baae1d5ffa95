#include "platform/ui/transcript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "base/bounded_file.h"

namespace qd::ui {
namespace {

// "2025-03-04T10:15:02.117" in local time.
std::string LocalTimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
  return text;
}

}  // namespace

std::string TranscriptQuote(std::string_view text) {
  const std::string cut = CutForDisplay(text, kMaxTranscriptText);
  std::string out = "\"";
  for (char c : cut) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
          out += hex;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

TranscriptFile::TranscriptFile(const std::string& path) : path_(path) {
  // Only a regular file (or /dev/null, for no transcript): a FIFO would block the open and
  // then every write, another device (/dev/full) would lose the transcript. Checked before the open, which would
  // block on a FIFO without a reader, and again on what was opened.
  const std::string notRegular = "the transcript file \"" + path + "\" is not a regular file";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !IsNullDevice(st)) throw std::runtime_error(notRegular);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd_ < 0) throw std::runtime_error("cannot open the transcript file \"" + path + "\": " + std::strerror(errno));
  if (::fstat(fd_, &st) != 0 || (!S_ISREG(st.st_mode) && !IsNullDevice(st))) {
    ::close(fd_);
    fd_ = -1;
    throw std::runtime_error(notRegular);
  }
}

TranscriptFile::~TranscriptFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TranscriptFile::Append(std::string_view entry) {
  // One write per entry: with O_APPEND the line lands whole at the end of the file.
  const std::string line = LocalTimeStamp() + ' ' + std::string(entry) + '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Only the first failure is kept: it says why the transcript stops there.
      if (failure_.empty())
        failure_ =
            "the transcript file \"" + path_ + "\" could not be written: " + std::strerror(n < 0 ? errno : ENOSPC);
      return;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace qd::ui
