#pragma once
// basFileUtils: a whole text file read into one text, one text written as a
// whole file. Encoding selectors: 1 UTF-16 LE (written with its byte-order
// mark), 2 the system default (UTF-8; reading also accepts a byte-order mark
// and falls back to ANSI for bytes that are not UTF-8), any other value ANSI
// (Windows-1252). Writing ANSI falls back to UTF-8 without byte-order mark
// when the text holds a character without an ANSI code.
//
// Files are replaced atomically (a temporary file renamed over the old one),
// so a failed write leaves the previous content and is never reported as done.

#include <cstdint>
#include <string>

namespace qd::basFileUtils {

// The file's text cut before its first NUL; empty for a missing, empty or
// unreadable file. Logs a start trace (type 4, level 128) and any failure.
std::string GetBodyFromTextFile(const std::string& strFilePath, int32_t lngEncoding);

// The text of a file's bytes as GetBodyFromTextFile decodes them, cut before the first NUL.
std::string TextFromFileBytes(const std::string& bytes, int32_t lngEncoding);

// Writes the text unchanged (no line break added) in the selector's encoding;
// logs failures and raises nothing.
void WriteBodyToTextFile(const std::string& strFilePath, const std::string& strBody, int32_t lngEncoding);

// The text-stream format of a selector: -1 UTF-16, -2 default, 0 ANSI.
int32_t GetFSOTxtFileFormat(int32_t lngEncoding);

// Writes the text trimmed of blanks and without one leading "ï»¿" marker as
// UTF-8 without byte-order mark; logs failures and raises nothing.
void WriteUTF8TextFile(const std::string& strFilePath, const std::string& strBody);

// The text's bytes in a code page (65001 UTF-8, 1252 and 0 ANSI with "?" for
// characters without a code); its UTF-16 LE bytes for a code page this
// platform cannot convert to.
std::string UnicodeToMultiByte(const std::string& strText, uint32_t lngCodePage);

// The same reading and writing without reports, raising the failure (53 file
// not found, 70 permission denied, 76 path not found, 57 device I/O error):
// for the logger's text-file mode, which must not log while it logs.
std::string ReadTextFile(const std::string& file, int32_t encoding);
void WriteTextFile(const std::string& file, const std::string& text, int32_t encoding);

}  // namespace qd::basFileUtils
