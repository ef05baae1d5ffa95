/*
 * A read stream loads the whole file and decodes it to UTF-8 once, in the constructor; Read,
 * ReadLine and ReadAll then walk text_ by byte offset. A write or append stream keeps an open
 * FILE, encodes each Write as it goes out and flushes it at once. Line and column count characters
 * in both cases: Advance and ReadLine track them when reading, Write tracks them when writing.
 * Close ends either kind by setting mode_ to 0, after which every reading and writing check raises
 * bad file mode.
 */
#include "platform/scripting/text_stream.h"

#include <cerrno>

#include "platform/os/encoding.h"
#include "platform/os/file_io.h"
#include "platform/os/win32_errors.h"
#include "platform/scripting/fs_support.h"

namespace fs = std::filesystem;

namespace qd::scripting {

namespace {

// Gives the byte length of a UTF-8 sequence from its lead byte: 0xC3 (110xxxxx) gives 2 and 0xE2
// gives 3; a continuation or invalid byte counts as 1, so a walk always moves forward.
size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

}  // namespace

TextStream::TextStream(const fs::path& hostPath, int ioMode, bool create, int format) : mode_(ioMode), format_(format) {
  // Mode and format are checked before the file is touched, so a bad argument raises 5 even when
  // the path is missing.
  if (ioMode != ForReading && ioMode != ForWriting && ioMode != ForAppending) raiseFs(err::InvalidProcedureCall);
  if (format != TristateFalse && format != TristateTrue && format != TristateUseDefault)
    raiseFs(err::InvalidProcedureCall);
  std::error_code ec;
  const bool exists = fs::exists(hostPath, ec);
  if (exists && fs::is_directory(hostPath, ec)) raiseFs(err::PermissionDenied);
  // A missing file whose host folder is also missing raises 76 before any create is attempted.
  if (!exists && !fs::is_directory(hostPath.parent_path(), ec)) raiseFs(err::PathNotFound);

  if (ioMode == ForReading) {
    if (!exists) {
      if (!create) raiseFs(err::FileNotFound);
      // With create, a missing file to read is first made empty and then read back like any other
      // file, which leaves text_ empty.
      std::FILE* f = std::fopen(hostPath.c_str(), "wb");
      if (!f) raiseForWin32(os::Win32ErrorFromErrno(errno, hostPath));
      std::fclose(f);
    }
    std::string bytes;
    if (uint32_t rc = os::ReadWholeFile(hostPath, bytes)) raiseForWin32(rc);
    // TristateTrue decodes UTF-16 little-endian and TristateFalse decodes ANSI; the default form
    // is left to os::DecodeTextFile.
    if (format == TristateTrue) text_ = os::Utf16leToUtf8(bytes);
    else if (format == TristateFalse) text_ = os::AnsiToUtf8(bytes);
    else text_ = os::DecodeTextFile(bytes);
    return;
  }
  if (!exists && !create && ioMode == ForAppending) raiseFs(err::FileNotFound);
  if (!exists && !create && ioMode == ForWriting) raiseFs(err::FileNotFound);
  // A byte-order mark is needed only when the file will start empty: a new file, a file truncated
  // by ForWriting, or an existing zero-length file opened for appending.
  const bool emptyBefore = !exists || ioMode == ForWriting || fs::file_size(hostPath, ec) == 0;
  file_ = std::fopen(hostPath.c_str(), ioMode == ForWriting ? "wb" : "ab");
  if (!file_) raiseForWin32(os::Win32ErrorFromErrno(errno, hostPath));
  // A new UTF-16 file starts with its byte-order mark.
  if (format == TristateTrue && emptyBefore) std::fwrite("\xFF\xFE", 1, 2, file_);
}

TextStream::~TextStream() {
  if (file_) std::fclose(file_);
}

void TextStream::Close() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  mode_ = 0;
}

void TextStream::CheckReading() const {
  if (mode_ != ForReading) raiseFs(err::BadFileMode);
}

void TextStream::CheckWriting() const {
  if (mode_ != ForWriting && mode_ != ForAppending) raiseFs(err::BadFileMode);
}

void TextStream::Advance(size_t bytes) {
  size_t end = position_ + bytes;
  while (position_ < end) {
    char c = text_[position_];
    if (c == '\n') {
      ++line_;
      column_ = 1;
      ++position_;
    } else {
      ++column_;
      position_ += utf8Length(static_cast<unsigned char>(c));
    }
  }
  if (position_ > text_.size()) position_ = text_.size();
}

bool TextStream::AtEndOfStream() const {
  CheckReading();
  return position_ >= text_.size();
}

bool TextStream::AtEndOfLine() const {
  CheckReading();
  return position_ >= text_.size() || text_[position_] == '\n' || text_[position_] == '\r';
}

std::string TextStream::Read(long characters) {
  CheckReading();
  if (characters < 0) raiseFs(err::InvalidProcedureCall);
  if (position_ >= text_.size()) raiseFs(err::InputPastEndOfFile);
  size_t p = position_;
  // Counts characters, not bytes: each step jumps a whole UTF-8 sequence and stops early at the
  // end, so Read(5) near the end returns what is left instead of raising.
  for (long i = 0; i < characters && p < text_.size(); ++i) p += utf8Length(static_cast<unsigned char>(text_[p]));
  if (p > text_.size()) p = text_.size();
  std::string out = text_.substr(position_, p - position_);
  Advance(p - position_);
  return out;
}

std::string TextStream::ReadLine() {
  CheckReading();
  if (position_ >= text_.size()) raiseFs(err::InputPastEndOfFile);
  size_t end = text_.find_first_of("\r\n", position_);
  if (end == std::string::npos) end = text_.size();
  std::string out = text_.substr(position_, end - position_);
  size_t next = end;
  if (next < text_.size() && text_[next] == '\r') ++next;
  if (next < text_.size() && text_[next] == '\n') ++next;
  Advance(end - position_);
  position_ = next;
  if (next > end) {
    ++line_;
    column_ = 1;
  }
  return out;
}

std::string TextStream::ReadAll() {
  CheckReading();
  // An empty file or a stream already at its end reports reading past the end.
  if (position_ >= text_.size()) raiseFs(err::InputPastEndOfFile);
  std::string out = text_.substr(position_);
  Advance(text_.size() - position_);
  return out;
}

// Skip and SkipLine reuse the readers and drop the text, so they raise the same errors, including
// 62 at the end.
void TextStream::Skip(long characters) { Read(characters); }

void TextStream::SkipLine() { ReadLine(); }

void TextStream::Write(const std::string& text) {
  CheckWriting();
  std::string bytes;
  if (format_ == TristateTrue) {
    bytes = os::Utf8ToUtf16le(text);
  } else if (format_ == TristateFalse) {
    bool allMapped = true;
    bytes = os::Utf8ToAnsi(text, &allMapped);
    // The whole text is encoded before anything is written, so an unmappable character raises 5
    // before any byte reaches the file.
    if (!allMapped) raiseFs(err::InvalidProcedureCall);
  } else {
    // The default form writes the UTF-8 bytes unchanged.
    bytes = text;
  }
  // A short write is reported as disk full; the flush pushes each Write out of the stdio buffer
  // before returning.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) raiseFs(err::DiskFull);
  std::fflush(file_);
  // Columns count lead bytes only and skip continuation bytes (10xxxxxx), so "é" moves one column;
  // '\r' counts as a column, as it does in Advance.
  for (char c : text) {
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column_;
    }
  }
}

// Lines end with "\r\n" in every form; WriteBlankLines with zero or a negative count writes
// nothing.
void TextStream::WriteLine(const std::string& text) { Write(text + "\r\n"); }

void TextStream::WriteBlankLines(long lines) {
  for (long i = 0; i < lines; ++i) Write("\r\n");
}

// WriteLine is wrapped so its text argument may be left out, in which case only the line ending is
// written.
const ClassInfo* TextStream::Class() const {
  static const ClassInfo info =
      ClassBuilder<TextStream>("TextStream")
          .Method("Read", &TextStream::Read)
          .Method("ReadLine", &TextStream::ReadLine)
          .Method("ReadAll", &TextStream::ReadAll)
          .Method("Skip", &TextStream::Skip)
          .Method("SkipLine", &TextStream::SkipLine)
          .Method("Write", &TextStream::Write)
          .Method("WriteLine", [](TextStream& t, Args a) { t.WriteLine(a.Has(0) ? a[0].ToString() : ""); }, {0, 1})
          .Method("WriteBlankLines", &TextStream::WriteBlankLines)
          .Method("Close", &TextStream::Close)
          .Get("AtEndOfStream", &TextStream::AtEndOfStream)
          .Get("AtEndOfLine", &TextStream::AtEndOfLine)
          .Get("Line", &TextStream::Line)
          .Get("Column", &TextStream::Column)
          .Build();
  return &info;
}

}  // namespace qd::scripting
