// TextStream: a text file opened for reading, writing or appending in ANSI (Windows-1252),
// UTF-16 little-endian or the system default (UTF-8) form.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/automation/object.h"

namespace qd::scripting {

enum IOMode { ForReading = 1, ForWriting = 2, ForAppending = 8 };
enum Tristate { TristateUseDefault = -2, TristateTrue = -1, TristateFalse = 0 };

class TextStream : public Object {
 public:
  // Opens hostPath; raises 53 when a file to read is missing (and not created), 76 when
  // its folder is missing, 70 when it cannot be opened.
  TextStream(const std::filesystem::path& hostPath, int ioMode, bool create, int format);
  ~TextStream() override;
  const ClassInfo* Class() const override;

  // Reading (raise 54 on a stream opened for writing; 62 past the end).
  std::string Read(long characters);
  std::string ReadLine();
  std::string ReadAll();
  void Skip(long characters);
  void SkipLine();
  bool AtEndOfStream() const;
  bool AtEndOfLine() const;
  // Writing (raise 54 on a stream opened for reading). A character the ANSI form cannot
  // hold raises 5 and writes nothing of that text.
  void Write(const std::string& text);
  void WriteLine(const std::string& text = "");
  void WriteBlankLines(long lines);
  long Line() const { return line_; }
  long Column() const { return column_; }
  void Close();

 private:
  void CheckReading() const;
  void CheckWriting() const;
  void Advance(size_t bytes);

  int mode_;
  int format_;  // TristateFalse (ANSI), TristateTrue (UTF-16), TristateUseDefault (UTF-8)
  std::FILE* file_ = nullptr;
  std::string text_;  // reading: the whole file as UTF-8
  size_t position_ = 0;
  long line_ = 1;
  long column_ = 1;
};

}  // namespace qd::scripting
