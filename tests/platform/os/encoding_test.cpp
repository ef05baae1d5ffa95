/*
 * Checks conversions between UTF-8 and the Windows-1252 ANSI code page, between UTF-8 and
 * UTF-16LE, and the detection of byte order marks when decoding a text file. Characters ANSI
 * cannot hold become '?', and Utf8ToAnsi reports through its flag whether every character was
 * representable.
 */
#include "platform/os/encoding.h"

#include <gtest/gtest.h>

namespace qd::os {
namespace {

TEST(Encoding, AnsiRoundTripsAndUnrepresentableCharacters) {
  struct Case {
    std::string utf8;
    std::string ansi;
    bool representable;
  } cases[] = {
      {"plain", "plain", true},
      {"café €5 „x“",
       "caf\xe9 \x80"
       "5 \x84x\x93",
       true},
      {"αβ", "??", false},
      {"a\xF0\x9F\x98\x80z", "a?z", false},  // a character outside the BMP
      {"bad\xC3", "bad?", false},            // truncated UTF-8
  };
  for (const Case& c : cases) {
    // The flag starts at the opposite of the expected value, so the check proves Utf8ToAnsi writes
    // it.
    bool all = !c.representable;
    EXPECT_EQ(Utf8ToAnsi(c.utf8, &all), c.ansi) << c.utf8;
    EXPECT_EQ(all, c.representable) << c.utf8;
    EXPECT_EQ(IsAnsiRepresentable(c.utf8), c.representable) << c.utf8;
    if (c.representable) {
      // Only representable text is expected to round trip; lossy cases carry '?' in place of the
      // original characters.
      EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    }
  }
  EXPECT_EQ(AnsiToUtf8("\x81\x9d"), "\xC2\x81\xC2\x9D");  // undefined bytes as C1 controls
}

// The five bytes Windows-1252 leaves undefined stand for the C1 controls of the
// same number, both ways, so that no byte of an ANSI file is lost in a round trip.
TEST(Encoding, UndefinedAnsiBytesRoundTripAsC1Controls) {
  for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    std::string ansi = std::string("a") + static_cast<char>(b) + "z";
    std::string utf8 = std::string("a") + static_cast<char>(0xC2) + static_cast<char>(b) + "z";
    EXPECT_EQ(AnsiToUtf8(ansi), utf8) << int(b);
    bool all = false;
    EXPECT_EQ(Utf8ToAnsi(utf8, &all), ansi) << int(b);
    EXPECT_TRUE(all) << int(b);
  }
  bool all = true;
  EXPECT_EQ(Utf8ToAnsi("\xC2\x80\xC2\x9F", &all), "??");  // other C1 controls have no code
  EXPECT_FALSE(all);
}

TEST(Encoding, Utf16RoundTripsAndByteOrderMarks) {
  for (std::string text : {"", "abc", "größe €", "\xF0\x9F\x98\x80 emoji"}) {
    EXPECT_EQ(Utf16leToUtf8(Utf8ToUtf16le(text)), text);
    // Each text must round trip both without and with a leading byte order mark.
    EXPECT_EQ(Utf16leToUtf8(Utf8ToUtf16le(text, true)), text);
  }
  // The mark takes two bytes and each character here one little-endian 16-bit unit, six bytes in
  // all.
  EXPECT_EQ(Utf8ToUtf16le("A\xE2\x82\xAC", true), std::string("\xFF\xFE"
                                                              "A\0\xAC\x20",
                                                              6));
  // A high surrogate with no partner is replaced by one three-byte sequence, and the A after it
  // survives.
  EXPECT_EQ(Utf16leToUtf8(std::string("\x00\xD8"
                                      "A\0",
                                      4)),
            "\xEF\xBF\xBD"
            "A");  // unpaired surrogate

  struct Case {
    std::string bytes;
    ByteOrderMark bom;
    TextFileEncoding encoding;
    std::string text;
  } cases[] = {
      {"\xEF\xBB\xBFok", ByteOrderMark::Utf8, TextFileEncoding::Utf8Bom, "ok"},
      {std::string("\xFF\xFEo\0k\0", 6), ByteOrderMark::Utf16LE, TextFileEncoding::Utf16LE, "ok"},
      {std::string("\xFE\xFF\0o\0k", 6), ByteOrderMark::Utf16BE, TextFileEncoding::Utf16LE, "ok"},
      {"gr\xC3\xB6\xC3\x9F"
       "e",
       ByteOrderMark::None, TextFileEncoding::Utf8, "größe"},
      {"gr\xF6\xDF"
       "e",
       ByteOrderMark::None, TextFileEncoding::Ansi, "größe"},
  };
  // A big-endian mark is detected and its text decoded, yet the encoding reported is Utf16LE;
  // without a mark, valid UTF-8 is reported as Utf8 and the invalid bytes of the last case are
  // read as Ansi.
  for (const Case& c : cases) {
    EXPECT_EQ(DetectBom(c.bytes), c.bom);
    TextFileEncoding found{};
    EXPECT_EQ(DecodeTextFile(c.bytes, &found), c.text);
    EXPECT_EQ(found, c.encoding);
  }
}

}  // namespace
}  // namespace qd::os
