/*
 * Reads and writes whole text files, choosing a decoder or encoder from an encoding selector and
 * turning file-system error codes into runtime errors. The helpers in the anonymous namespace do
 * the raw work: HostPath converts the path, Decode and WriteEncoded choose by GetFSOTxtFileFormat,
 * and WriteBytes replaces the file. ReadTextFile and WriteTextFile raise their failures.
 * GetBodyFromTextFile, WriteBodyToTextFile, WriteUTF8TextFile and UnicodeToMultiByte run inside
 * GuardOr with a Report and return its fallback instead. An ANSI write whose text has characters
 * without an ANSI code is written again as UTF-8, through Utf8FallbackBytes and
 * UnicodeToMultiByte.
 */
#include "common/file_utils.h"

#include <filesystem>
#include <system_error>

#include "common/report.h"
#include "common/string_manipulation.h"
#include "platform/automation/error.h"
#include "platform/os/encoding.h"
#include "platform/os/file_io.h"
#include "platform/os/paths.h"
#include "platform/os/win32_errors.h"

namespace qd::basFileUtils {
namespace {

// The UTF-8 byte-order mark as it reads in ANSI: the characters 239, 187, 191.
constexpr std::string_view kUtf8MarkAsAnsi = "\xC3\xAF\xC2\xBB\xC2\xBF";

// The text-stream error of a file-system failure.
[[noreturn]] void RaiseFileError(uint32_t win32Code) {
  // Any code not listed below stays a device I/O error.
  int32_t number = err::DeviceIOError;
  switch (win32Code) {
    case os::ERROR_FILE_NOT_FOUND: number = err::FileNotFound; break;
    case os::ERROR_PATH_NOT_FOUND: number = err::PathNotFound; break;
    case os::ERROR_ACCESS_DENIED:
    case os::ERROR_SHARING_VIOLATION:
    case os::ERROR_WRITE_PROTECT: number = err::PermissionDenied; break;
    // A file that is too large maps to the out-of-memory error, not to an I/O error.
    case os::ERROR_FILE_TOO_LARGE: number = err::OutOfMemory; break;
    default: break;
  }
  RaiseError(MakeRuntimeError(number));
}

std::string HostPath(const std::string& file) {
  std::string host = os::ToHostPath(file);
  // An empty host path is raised as file not found, so an empty path never reaches the OS calls.
  if (host.empty()) RaiseError(MakeRuntimeError(err::FileNotFound));
  return host;
}

std::string Decode(const std::string& bytes, int32_t encoding) {
  switch (GetFSOTxtFileFormat(encoding)) {
    // Format -1 (selector 1) decodes UTF-16 LE and -2 (selector 2) uses the default-encoding
    // decoder; every other selector is read as ANSI.
    case -1: return os::Utf16leToUtf8(bytes);
    case -2: return os::DecodeTextFile(bytes);
    default: return os::AnsiToUtf8(bytes);
  }
}

void WriteBytes(const std::string& file, const std::string& bytes) {
  if (uint32_t rc = os::WriteFileAtomically(HostPath(file), bytes); rc != 0) RaiseFileError(rc);
}

std::string Utf8FallbackBytes(const std::string& text) {
  // Trims blanks first and then strips one leading marker, so a marker that sits after leading
  // blanks is removed too.
  return QdStrMan_StripLeading(QdStrMan_Trim(text), std::string(kUtf8MarkAsAnsi));
}

// Writes in the selector's encoding; false when ANSI cannot represent the text
// (the text stream's error 5), in which case nothing was written.
bool WriteEncoded(const std::string& file, const std::string& text, int32_t encoding) {
  switch (GetFSOTxtFileFormat(encoding)) {
    case -1: WriteBytes(file, os::Utf8ToUtf16le(text, true)); return true;
    case -2: WriteBytes(file, text); return true;
    default: {
      bool allMapped = true;
      std::string bytes = os::Utf8ToAnsi(text, &allMapped);
      // Returns before anything is written, so the file keeps its old content for the caller's
      // UTF-8 retry.
      if (!allMapped) return false;
      WriteBytes(file, bytes);
      return true;
    }
  }
}

}  // namespace

int32_t GetFSOTxtFileFormat(int32_t lngEncoding) {
  switch (lngEncoding) {
    case 1: return -1;
    case 2: return -2;
    // 0 and every unknown selector both mean ANSI.
    default: return 0;
  }
}

std::string TextFromFileBytes(const std::string& bytes, int32_t lngEncoding) {
  // Decodes and cuts at the first NUL exactly as the readers below do, but without opening a file.
  return QdStrMan_GetNullTerminatedString(Decode(bytes, lngEncoding));
}

std::string ReadTextFile(const std::string& file, int32_t encoding) {
  std::string bytes;
  if (uint32_t rc = os::ReadWholeFile(HostPath(file), bytes); rc != 0) RaiseFileError(rc);
  return QdStrMan_GetNullTerminatedString(Decode(bytes, encoding));
}

void WriteTextFile(const std::string& file, const std::string& text, int32_t encoding) {
  // Only the ANSI branch can fail to map; the retry writes the trimmed, marker-stripped text, so
  // the file may differ from the input by its outer blanks.
  if (!WriteEncoded(file, text, encoding)) WriteBytes(file, UnicodeToMultiByte(Utf8FallbackBytes(text), 65001));
}

std::string GetBodyFromTextFile(const std::string& strFilePath, int32_t lngEncoding) {
  // A separate trace Report with type QdEventInformation and level QdLogTrace writes the start
  // line, so the failure report below keeps its default event type.
  Report trace("", "GetBodyFromTextFile");
  trace.EventType(QdEventInformation).CallerLevel(QdLogTrace);
  trace.Log(".GetBodyFromTextFile, Start, File:" + strFilePath);

  Report report("", "GetBodyFromTextFile");
  report.Details("File:" + strFilePath);
  bool notFound = false;
  std::string body = GuardOr(report, std::string(), [&] {
    std::error_code ec;
    std::string host = os::ToHostPath(strFilePath);
    // A path that does not convert or a file that does not exist gives empty text with nothing
    // logged; only a file removed between this check and the read is logged below.
    if (host.empty() || !std::filesystem::exists(host, ec)) return std::string();
    std::string bytes;
    if (uint32_t rc = os::ReadWholeFile(host, bytes); rc == os::ERROR_FILE_NOT_FOUND) {
      notFound = true;  // removed since the check
      return std::string();
    } else if (rc != 0) {
      RaiseFileError(rc);
    }
    // Reading an empty stream is reading past its end.
    if (bytes.empty()) RaiseError(MakeRuntimeError(err::InputPastEndOfFile));
    return QdStrMan_GetNullTerminatedString(Decode(bytes, lngEncoding));
  });
  // Logged after GuardOr returns, as a plain report line rather than a failure.
  if (notFound) report.Log(".GetBodyFromTextFile, File not found. File:" + strFilePath);
  return body;
}

void WriteBodyToTextFile(const std::string& strFilePath, const std::string& strBody, int32_t lngEncoding) {
  Report report("", "WriteBodyToTextFile");
  report.Details("File:" + strFilePath);
  bool needsUtf8 = false;
  // WriteEncoded returns false only for unmappable ANSI text; a raised write error is logged by
  // GuardOr and leaves needsUtf8 false, so no UTF-8 retry follows it.
  GuardOr(report, 0, [&] { needsUtf8 = !WriteEncoded(strFilePath, strBody, lngEncoding); });
  if (needsUtf8) WriteUTF8TextFile(strFilePath, strBody);
}

void WriteUTF8TextFile(const std::string& strFilePath, const std::string& strBody) {
  Report report("", "WriteUTF8TextFile");
  report.Form(Report::LineForm::Comma);
  GuardOr(report, 0, [&] {
    report.At(10);
    std::string text = Utf8FallbackBytes(strBody);
    report.At(20);
    std::string bytes = UnicodeToMultiByte(text, 65001);
    report.At(30);
    WriteBytes(strFilePath, bytes);
  });
}

std::string UnicodeToMultiByte(const std::string& strText, uint32_t lngCodePage) {
  Report report("", "UnicodeToMultiByte");
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    switch (lngCodePage) {
      // Valid UTF-8 is returned unchanged; only invalid input goes through the UTF-16 LE round
      // trip.
      case 65001: return os::IsValidUtf8(strText) ? strText : os::Utf16leToUtf8(os::Utf8ToUtf16le(strText));
      case 0:
      case 1252: return os::Utf8ToAnsi(strText);
      // Any other code page, e.g. 932, gives UTF-16 LE bytes instead of that page's bytes.
      default: report.At(20); return os::Utf8ToUtf16le(strText);
    }
  });
}

}  // namespace qd::basFileUtils
