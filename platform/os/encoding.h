#pragma once
// Text encodings of files and platform calls, through iconv.
// "ANSI" is Windows-1252; UTF-16 is little-endian, as Windows stores it.
// Texts inside the program are UTF-8 in std::string; encoded forms are byte strings.

#include <string>
#include <string_view>

namespace qd::os {

// UTF-8 to Windows-1252. U+0081, U+008D, U+008F, U+0090 and U+009D become the
// five undefined bytes of the same number, as the Windows conversion does. A
// character without a code in Windows-1252 (and a byte that is not valid UTF-8)
// becomes '?'; `allMapped`, when given, tells whether every character had its own code.
std::string Utf8ToAnsi(std::string_view utf8, bool* allMapped = nullptr);

// Whether every character of a UTF-8 text has a Windows-1252 code (the rule that
// decides between the ANSI form of a text file and its UTF-8 fallback).
bool IsAnsiRepresentable(std::string_view utf8);

// Windows-1252 to UTF-8. The five bytes Windows-1252 leaves undefined (81, 8D,
// 8F, 90, 9D) become U+0081.. as the Windows conversion does.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to UTF-16LE bytes, optionally preceded by the byte-order mark FF FE.
// Bytes that are not valid UTF-8 become U+FFFD.
std::string Utf8ToUtf16le(std::string_view utf8, bool withBom = false);

// UTF-16LE bytes to UTF-8; a leading byte-order mark is dropped, an odd last
// byte and unpaired surrogates become U+FFFD.
std::string Utf16leToUtf8(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

enum class ByteOrderMark { None, Utf8, Utf16LE, Utf16BE };

ByteOrderMark DetectBom(std::string_view bytes);
std::size_t BomLength(ByteOrderMark bom);

// How a text file was encoded, as found by DecodeTextFile.
enum class TextFileEncoding { Utf8, Utf8Bom, Utf16LE, Ansi };

// Decodes the bytes of a text file to UTF-8: by its byte-order mark, else as
// UTF-8 when the bytes are valid UTF-8, else as ANSI. `found` receives the form.
std::string DecodeTextFile(std::string_view bytes, TextFileEncoding* found = nullptr);

// Encodes a UTF-8 text in the given form (UTF-16LE and UTF-8 with BOM get their mark).
std::string EncodeTextFile(std::string_view utf8, TextFileEncoding encoding);

}  // namespace qd::os
