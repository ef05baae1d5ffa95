#pragma once
// basCQdStringManipulation: the text helpers of the common library. Texts are
// UTF-8; positions and escapes work on characters. "Case-insensitive" is the
// foundation's comparison without case (text_compare.h). Failures are reported
// with "." + function name and handled as each function says.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"

namespace qd {

// Blanks (spaces only) removed at both ends, as Trim does.
std::string QdStrMan_Trim(std::string_view text);

// Field n (from 1) of the text split at the delimiter (found case-insensitively);
// empty when n is below 1 or the text has fewer fields.
std::string QdStrMan_GetField(const std::string& text, int32_t n, const std::string& delimiter);

// Empty text for Empty and Null, else the value as text.
std::string QdStrMan_NullToEmpty(const Variant& value);

// Replaces, case-insensitively, each pair (find, replacement) of the list in
// turn; an element that is not a pair repeats the previous pair. Logs
// ".QdStrMan_ReplaceStrings, @Line#" + step and raises on failure.
std::string QdStrMan_ReplaceStrings(const std::string& text, const Variant& pairs);

// The trimmed text with finds(i) replaced by replacements(i) (case-insensitive).
// Logs ".QdStrMan_ReplaceStringVar" and gives the empty text on failure.
std::string QdStrMan_ReplaceStringVar(const std::string& text, const Variant& finds, const Variant& replacements);

// The text before its first NUL character.
std::string QdStrMan_GetNullTerminatedString(const std::string& text);

// "%XX" escapes of every character but letters and digits (UrlEncode) or but
// letters, digits and ! ' ( ) * - . _ ~ (EncodeURIComponent); XX is the
// character's ANSI code in upper-case hexadecimal. A character without an ANSI
// code is encoded as the code page's replacement "?" (%3F).
std::string QdStrMan_UrlEncode(const std::string& text);
std::string QdStrMan_UrlDecode(const std::string& text);
std::string QdStrMan_EncodeURIComponent(const std::string& text);

// Mode 1: URLEncodeChar of each character; mode 4: URIEscapeChar; other modes
// keep the text.
std::string EncodeString(const std::string& text, int32_t mode);
// One character (the first of `character`); code -1 takes the character's ANSI code.
std::string URLEncodeChar(std::string_view character, int32_t code = -1);
std::string URIEscapeChar(std::string_view character);

// surround + text + surround; with check, only the affixes that are missing.
// An empty text sets check to false.
std::string QdStrMan_SurroundString(const std::string& text, const std::string& surround, bool& check);

bool QdStrMan_StartsWith(std::string_view text, std::string_view affix);
bool QdStrMan_EndsWith(std::string_view text, std::string_view affix);
std::string QdStrMan_EnsurePrefix(const std::string& text, const std::string& affix);
std::string QdStrMan_EnsureSuffix(const std::string& text, const std::string& affix);

// The text trimmed of blanks, then without one leading / trailing affix.
std::string QdStrMan_StripLeading(const std::string& text, const std::string& affix);
std::string QdStrMan_StripTrailing(const std::string& text, const std::string& affix);

// The trimmed name in square brackets (brackets already there are kept).
std::string QdStrMan_BracketName(const std::string& text);

// The value as text with every "'" doubled.
std::string QdStrMan_EscapeQuotes(const Variant& value);

}  // namespace qd
