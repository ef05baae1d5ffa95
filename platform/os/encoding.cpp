/*
 * Converts between UTF-8, Windows-1252 and UTF-16 through iconv, opening one Converter per call.
 * Each public conversion calls Converter::Convert in a loop. When Convert stops at a bad sequence,
 * the caller emits its own substitute, steps past at least one byte and resumes, so each loop
 * ends. DecodeTextFile picks a form by byte-order mark and then by UTF-8 validity, and
 * EncodeTextFile writes text back in the recorded form.
 */
#include "platform/os/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace qd::os {

namespace {

// One iconv conversion descriptor for the length of a call.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open reports failure as (iconv_t)-1; the throw means every public conversion can raise
    // std::runtime_error when iconv lacks an encoding.
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as possible; returns false at an invalid or unconvertible
  // sequence (input then points at it) and true when all input was used.
  bool Convert(const char*& in, std::size_t& inLeft, std::string& out) {
    char buffer[1024];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      std::size_t rc = iconv(cd_, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
      // Output already converted is appended before rc is checked, so text preceding a bad
      // sequence is kept; E2BIG only means the 1 KiB buffer filled.
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (rc == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) continue;
        return false;  // EILSEQ or EINVAL (truncated sequence)
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence starting at `s` (at least 1, at most what is left).
std::size_t Utf8SequenceLength(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  // The lead byte gives the expected length, e.g. 0xE2 >> 4 == 0xE gives 3; a stray continuation
  // or invalid lead counts as 1.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  std::size_t i = 1;
  while (i < n && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// The byte of U+0081, U+008D, U+008F, U+0090 or U+009D (a UTF-8 sequence): the
// five bytes Windows-1252 leaves undefined stand for these controls both ways.
// -1 for any other sequence.
int UndefinedAnsiByteOf(std::string_view sequence) {
  // These code points are C2 followed by the same byte in UTF-8: U+0090 is C2 90 and yields 0x90.
  if (sequence.size() != 2 || static_cast<unsigned char>(sequence[0]) != 0xC2) return -1;
  unsigned char c = static_cast<unsigned char>(sequence[1]);
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D ? c : -1;
}

const char kReplacementUtf8[] = "\xEF\xBF\xBD";
const char kReplacementUtf16[] = "\xFD\xFF";

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8, bool* allMapped) {
  Converter conv("WINDOWS-1252", "UTF-8");
  std::string out;
  bool all = true;
  const char* in = utf8.data();
  std::size_t left = utf8.size();
  while (!conv.Convert(in, left, out)) {
    std::size_t skip = Utf8SequenceLength(std::string_view(in, left));
    if (int byte = UndefinedAnsiByteOf(std::string_view(in, skip)); byte >= 0) {
      out += static_cast<char>(byte);
    } else {
      all = false;
      out += '?';
    }
    in += skip;
    left -= skip;
  }
  if (allMapped) *allMapped = all;
  return out;
}

bool IsAnsiRepresentable(std::string_view utf8) {
  bool all = true;
  // The conversion runs only for its flag; the text is discarded.
  Utf8ToAnsi(utf8, &all);
  return all;
}

std::string AnsiToUtf8(std::string_view ansi) {
  Converter conv("UTF-8", "WINDOWS-1252");
  std::string out;
  const char* in = ansi.data();
  std::size_t left = ansi.size();
  while (!conv.Convert(in, left, out)) {
    unsigned char c = static_cast<unsigned char>(*in);  // an undefined byte: U+00xx
    // An undefined byte c becomes U+00c in two bytes: 0x81 gives C2 81, since c >> 6 is 2 for any
    // byte at or above 0x80.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
    ++in;
    --left;
  }
  return out;
}

std::string Utf8ToUtf16le(std::string_view utf8, bool withBom) {
  Converter conv("UTF-16LE", "UTF-8");
  std::string out = withBom ? std::string("\xFF\xFE") : std::string();
  const char* in = utf8.data();
  std::size_t left = utf8.size();
  while (!conv.Convert(in, left, out)) {
    // FD FF is U+FFFD in little-endian order; one replacement is written per skipped sequence.
    out.append(kReplacementUtf16, 2);
    std::size_t skip = Utf8SequenceLength(std::string_view(in, left));
    in += skip;
    left -= skip;
  }
  return out;
}

std::string Utf16leToUtf8(std::string_view bytes) {
  // The mark is removed first so it does not reach the output as U+FEFF.
  if (DetectBom(bytes) == ByteOrderMark::Utf16LE) bytes.remove_prefix(2);
  Converter conv("UTF-8", "UTF-16LE");
  std::string out;
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  while (!conv.Convert(in, left, out)) {
    out += kReplacementUtf8;
    // A code unit is two bytes; an odd last byte is skipped on its own.
    std::size_t skip = left >= 2 ? 2 : left;  // one code unit
    in += skip;
    left -= skip;
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  // UTF-8 to UTF-8 fails at the first invalid sequence; the output is thrown away.
  Converter conv("UTF-8", "UTF-8");
  std::string out;
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  return conv.Convert(in, left, out);
}

ByteOrderMark DetectBom(std::string_view b) {
  // The three-byte UTF-8 mark is tested first; the two UTF-16 marks cannot both match.
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return ByteOrderMark::Utf8;
  if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") return ByteOrderMark::Utf16LE;
  if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") return ByteOrderMark::Utf16BE;
  return ByteOrderMark::None;
}

std::size_t BomLength(ByteOrderMark bom) {
  switch (bom) {
    case ByteOrderMark::Utf8: return 3;
    case ByteOrderMark::Utf16LE:
    case ByteOrderMark::Utf16BE: return 2;
    case ByteOrderMark::None: break;
  }
  return 0;
}

std::string DecodeTextFile(std::string_view bytes, TextFileEncoding* found) {
  TextFileEncoding encoding;
  std::string text;
  switch (DetectBom(bytes)) {
    case ByteOrderMark::Utf16LE:
      encoding = TextFileEncoding::Utf16LE;
      text = Utf16leToUtf8(bytes);
      break;
    case ByteOrderMark::Utf16BE: {
      Converter conv("UTF-8", "UTF-16BE");
      // The two mark bytes are skipped here; bad code units are replaced as in Utf16leToUtf8.
      const char* in = bytes.data() + 2;
      std::size_t left = bytes.size() - 2;
      while (!conv.Convert(in, left, text)) {
        text += kReplacementUtf8;
        std::size_t skip = left >= 2 ? 2 : left;
        in += skip;
        left -= skip;
      }
      encoding = TextFileEncoding::Utf16LE;  // written back in the form Windows writes
      break;
    }
    case ByteOrderMark::Utf8:
      encoding = TextFileEncoding::Utf8Bom;
      text = std::string(bytes.substr(3));
      break;
    case ByteOrderMark::None:
    default:
      // ASCII and empty input count as UTF-8; "caf\xE9" fails validation and is read as ANSI,
      // giving "café".
      if (IsValidUtf8(bytes)) {
        encoding = TextFileEncoding::Utf8;
        text = std::string(bytes);
      } else {
        encoding = TextFileEncoding::Ansi;
        text = AnsiToUtf8(bytes);
      }
      break;
  }
  if (found) *found = encoding;
  return text;
}

std::string EncodeTextFile(std::string_view utf8, TextFileEncoding encoding) {
  switch (encoding) {
    case TextFileEncoding::Utf16LE: return Utf8ToUtf16le(utf8, true);
    case TextFileEncoding::Utf8Bom: return "\xEF\xBB\xBF" + std::string(utf8);
    // Characters without a Windows-1252 code come out as '?'.
    case TextFileEncoding::Ansi: return Utf8ToAnsi(utf8);
    case TextFileEncoding::Utf8: break;
  }
  return std::string(utf8);
}

}  // namespace qd::os
