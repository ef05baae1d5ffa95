// The status animation as the program carries it, read back by our AVI reader, and the
// reader's answers to files that are cut short or lie about their contents.

#include "platform/ui/avi_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "setup/status/status_resources.h"

namespace qd {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the generated animation into a vector that a test may damage or cut. Each call starts
// from a fresh, unchanged copy.
Bytes Generated() {
  auto bytes = StatusAnimationBytes();
  return Bytes(bytes.begin(), bytes.end());
}

// Offset of the first occurrence of a four-character code.
std::size_t Find(const Bytes& bytes, const char* code) {
  // Matches the four bytes anywhere, in headers or in frame data, and returns the first hit. When
  // the code is absent, the expectation fails and the returned offset equals the vector's size.
  auto at = std::search(bytes.begin(), bytes.end(), code, code + 4);
  EXPECT_NE(at, bytes.end()) << code;
  return static_cast<std::size_t>(at - bytes.begin());
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  // Writes little-endian, lowest byte first, as RIFF fields are stored. The caller must keep at +
  // 3 inside the vector.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
  // The top byte is widened to unsigned 32 bits before its 24-bit shift, so a byte of 0x80 or more
  // does not shift into an int's sign bit.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb PixelAt(const ui::StatusAnimation& animation, std::size_t frame, int x, int y) {
  const auto& f = animation.frames[frame];
  // Decoded frames pack three-byte pixels with no row padding, so pixel (x, y) starts at (y *
  // width + x) * 3. For example, x 2, y 1 and width 193 give 585.
  std::size_t at = (static_cast<std::size_t>(y) * animation.width + x) * 3;
  return {f[at], f[at + 1], f[at + 2]};
}

// These thresholds pass the blocks' green but reject the white bar (r 255) and the grey border (r
// 128).
bool IsGreen(const Rgb& p) { return p.g > 120 && p.r < 100 && p.b < 120; }

TEST(StatusAnimationAvi, HeadersReadBack) {
  ui::AviFile avi = ui::ReadAvi(StatusAnimationBytes());
  EXPECT_EQ(avi.animation.width, 193);
  EXPECT_EQ(avi.animation.height, 16);
  EXPECT_EQ(avi.animation.frames.size(), 21u);
  // 100000 microseconds per frame agrees with a rate of 10 over a scale of 1, which is ten frames
  // a second.
  EXPECT_EQ(avi.animation.microsecondsPerFrame, 100000);
  EXPECT_EQ(avi.microsecondsPerFrame, 100000);
  EXPECT_EQ(avi.totalFrames, 21);
  EXPECT_EQ(avi.streams, 1);
  EXPECT_EQ(avi.scale, 1);
  EXPECT_EQ(avi.rate, 10);
  EXPECT_EQ(avi.length, 21);
  EXPECT_EQ(avi.bitsPerPixel, 24);
  EXPECT_EQ(avi.compression, 0);
  EXPECT_TRUE(avi.hasIndexFlag);
  EXPECT_EQ(avi.indexEntries, 21);
  // Each decoded frame holds 193 * 16 three-byte pixels, 9264 bytes, without the padding the file
  // stores.
  for (const auto& frame : avi.animation.frames) EXPECT_EQ(frame.size(), 193u * 16u * 3u);
}

TEST(StatusAnimationAvi, IndexPointsAtTheFrameChunks) {
  Bytes bytes = Generated();
  std::size_t movi = Find(bytes, "movi");
  std::size_t idx1 = Find(bytes, "idx1");
  // 193 * 3 is 579, and rounding up to a multiple of four gives 580, so each frame chunk holds
  // 9280 bytes.
  constexpr std::uint32_t kFrameBytes = 580 * 16;  // rows of 193 * 3 bytes padded to 580
  for (std::size_t i = 0; i < 21; ++i) {
    // idx1 entries follow the chunk's eight-byte id and size. Each entry is 16 bytes: chunk id,
    // flags, offset and size.
    std::size_t entry = idx1 + 8 + 16 * i;
    // Index offsets count from the 'movi' code itself, so the chunk sits at movi + offset.
    std::uint32_t offset = Get32(bytes, entry + 8);
    EXPECT_EQ(std::memcmp(&bytes[entry], "00db", 4), 0);
    EXPECT_EQ(Get32(bytes, entry + 4), 0x10u) << "key frame";
    // Ends the test before memcmp or Get32 can read past the end when an offset is wrong.
    ASSERT_LT(movi + offset + 8, bytes.size());
    EXPECT_EQ(std::memcmp(&bytes[movi + offset], "00db", 4), 0) << "entry " << i;
    EXPECT_EQ(Get32(bytes, movi + offset + 4), kFrameBytes);
    EXPECT_EQ(Get32(bytes, entry + 12), kFrameBytes);
  }
}

TEST(StatusAnimationAvi, FramesShowARoundedWhiteBarWithAGreyBorder) {
  ui::StatusAnimation a = ui::ReadAvi(StatusAnimationBytes()).animation;
  const Rgb white{255, 255, 255};
  const Rgb grey{128, 128, 128};
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    // Top and bottom edges and both ends are border; the rounded corners are not.
    EXPECT_EQ(PixelAt(a, f, 96, 0), grey);
    EXPECT_EQ(PixelAt(a, f, 96, 15), grey);
    EXPECT_EQ(PixelAt(a, f, 0, 8), grey);
    EXPECT_EQ(PixelAt(a, f, 192, 8), grey);
    // The corner pixel must be neither border grey nor bar white, which shows that the corner is
    // cut away.
    EXPECT_NE(PixelAt(a, f, 0, 0), grey);
    EXPECT_NE(PixelAt(a, f, 0, 0), white);
    EXPECT_NE(PixelAt(a, f, 192, 15), grey);
    // Just inside the border the bar is white, above and below the blocks.
    EXPECT_EQ(PixelAt(a, f, 96, 1), white);
    EXPECT_EQ(PixelAt(a, f, 96, 14), white);
    EXPECT_EQ(PixelAt(a, f, 1, 8), white);
  }
}

TEST(StatusAnimationAvi, GreenBlocksMoveLeftToRightAndLoop) {
  ui::StatusAnimation a = ui::ReadAvi(StatusAnimationBytes()).animation;
  std::vector<double> centres;
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    long sum = 0;
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        if (!IsGreen(PixelAt(a, f, x, y))) continue;
        // Green must stay at least two pixels inside every edge, clear of the border and of the
        // white line just inside it.
        EXPECT_TRUE(y > 1 && y < 14 && x > 1 && x < 191) << "green outside the bar at " << x << "," << y;
        sum += x;
        ++count;
      }
    }
    ASSERT_GT(count, 0) << "frame " << f << " shows no block";
    // The limit is 192 green pixels, the area of three 8 by 8 blocks.
    EXPECT_LE(count, 3 * 8 * 8) << "frame " << f;
    centres.push_back(static_cast<double>(sum) / count);
  }
  // Centres rising strictly from frame 0 to frame 20 mean the blocks move right on every one of
  // the 20 steps.
  for (std::size_t f = 1; f < centres.size(); ++f) EXPECT_GT(centres[f], centres[f - 1]) << "frame " << f;
  // The middle frame shows all three blocks: three runs of green along its middle row.
  int runs = 0;
  for (int x = 1; x < a.width; ++x) {
    // A run starts where a green pixel follows a non-green one. Starting at x 1 leaves column 0,
    // the border, as the first left neighbour.
    if (IsGreen(PixelAt(a, 10, x, 8)) && !IsGreen(PixelAt(a, 10, x - 1, 8))) ++runs;
  }
  EXPECT_EQ(runs, 3);
}

// Each case names a damage to apply to a good file and gives part of the text the error must
// contain.
struct BadAvi {
  const char* name;
  std::function<void(Bytes&)> damage;
  const char* message;  // a part of the error's text
};

TEST(AviReader, RefusesFilesThatAreCutShortOrLie) {
  // Offsets into strf skip its 8-byte chunk header, then follow the bitmap header layout: width at
  // 4, height at 8, planes at 12, bits per pixel at 14 and compression at 16.
  const std::vector<BadAvi> cases = {
      {"empty", [](Bytes& b) { b.clear(); }, "too short"},
      {"not RIFF", [](Bytes& b) { std::memcpy(b.data(), "RIFX", 4); }, "not a RIFF"},
      {"not AVI", [](Bytes& b) { std::memcpy(b.data() + 8, "WAVE", 4); }, "'WAVE', not AVI"},
      {"cut after the headers", [](Bytes& b) { b.resize(Find(b, "movi") + 100); }, "RIFF size"},
      {"RIFF size beyond the file", [](Bytes& b) { Put32(b, 4, 0xFFFFFFF0u); }, "RIFF size"},
      {"chunk larger than its list", [](Bytes& b) { Put32(b, Find(b, "avih") + 4, 0x7FFFFFFF); }, "claims"},
      {"main header too short", [](Bytes& b) { Put32(b, Find(b, "avih") + 4, 8); }, "main header is too short"},
      {"no header list", [](Bytes& b) { std::memcpy(b.data() + Find(b, "hdrl"), "junk", 4); }, "no header list"},
      {"no movie list", [](Bytes& b) { std::memcpy(b.data() + Find(b, "movi"), "junk", 4); }, "no movie list"},
      {"audio stream", [](Bytes& b) { std::memcpy(b.data() + Find(b, "vids"), "auds", 4); }, "not video"},
      {"8 bits per pixel", [](Bytes& b) { Put16(b, Find(b, "strf") + 8 + 14, 8); }, "8 bits per pixel"},
      {"compressed", [](Bytes& b) { std::memcpy(b.data() + Find(b, "strf") + 8 + 16, "MJPG", 4); }, "compressed"},
      {"two planes", [](Bytes& b) { Put16(b, Find(b, "strf") + 8 + 12, 2); }, "planes"},
      {"zero width", [](Bytes& b) { Put32(b, Find(b, "strf") + 8 + 4, 0); }, "picture size"},
      {"huge width", [](Bytes& b) { Put32(b, Find(b, "strf") + 8 + 4, 1u << 30); }, "picture size"},
      {"huge height", [](Bytes& b) { Put32(b, Find(b, "strf") + 8 + 8, 0x80000000u); }, "picture size"},
      {"frames smaller than the picture", [](Bytes& b) { Put32(b, Find(b, "strf") + 8 + 8, 64); }, "frame 0 has"},
      {"no frame time",
       [](Bytes& b) {
         // Zeroes both frame times the file carries: the main header's microseconds per frame, and
         // the stream header's field 24 bytes into its data.
         Put32(b, Find(b, "avih") + 8, 0);
         Put32(b, Find(b, "strh") + 8 + 24, 0);
       },
       "no frame time"},
      {"no frames",
       [](Bytes& b) {
         std::size_t at = Find(b, "00db");
         while (at + 4 <= b.size() && std::memcmp(&b[at], "00db", 4) == 0) {
           std::memcpy(&b[at], "JUNK", 4);
           // Renames each frame chunk in the run to JUNK, then steps over its 8-byte header and
           // the size held in its low three bytes. The loop ends at the first chunk that is not a
           // frame.
           at += 8 + (b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16);
         }
       },
       "no video frames"},
  };
  for (const BadAvi& bad : cases) {
    // A fresh copy for each case keeps one damage from carrying into the next.
    Bytes bytes = Generated();
    bad.damage(bytes);
    try {
      ui::ReadAvi(bytes);
      // Reached only when the read did not throw. Any exception other than AviError escapes and
      // fails the test.
      ADD_FAILURE() << bad.name << ": read without error";
    } catch (const ui::AviError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(bad.message)) << bad.name;
    }
  }
}

// What a damaged file may give: an error, or an animation whose frames hold the pixels
// its size says.
void ExpectFileOrError(const Bytes& bytes, const std::string& what) {
  // Only AviError is accepted; any other exception escapes and fails the calling test.
  try {
    ui::AviFile avi = ui::ReadAvi(bytes);
    // An ASSERT here returns only from this helper, after recording a failure for an empty frame
    // list or a wrong frame size.
    ASSERT_FALSE(avi.animation.frames.empty()) << what;
    for (const auto& frame : avi.animation.frames) {
      ASSERT_EQ(frame.size(), static_cast<std::size_t>(avi.animation.width) * avi.animation.height * 3) << what;
    }
  } catch (const ui::AviError&) {
  }
}

TEST(AviReader, EveryCutAndRandomDamageEndsInAFileOrAnError) {
  Bytes good = Generated();
  // Takes every size from 0 to 399, then every 997th, each below the full size, so the file is
  // always shorter than its RIFF size says.
  for (std::size_t size = 0; size < good.size(); size += (size < 400 ? 1 : 997)) {
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(ui::ReadAvi(cut), ui::AviError) << "cut at " << size;
    // The same cut with a RIFF size that agrees: the chunks inside are what is cut short.
    if (size >= 12) {
      // The RIFF size counts the bytes after its own id and size, so a 12-byte cut gets 4, which
      // covers only the form type.
      Put32(cut, 4, static_cast<std::uint32_t>(size - 8));
      ExpectFileOrError(cut, "cut at " + std::to_string(size));
    }
  }
  // A constant seed yields the same 2000 damaged files on every run.
  std::mt19937 random(17);
  // headerEnd lies 16 bytes past the 'movi' code: the code, the first frame chunk's id and size,
  // and four of its pixel bytes. Damage therefore lands almost entirely in headers.
  std::size_t headerEnd = Find(good, "movi") + 16;
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes = good;
    // Four random bytes go to random places before headerEnd, and one place may be hit twice.
    for (int i = 0; i < 4; ++i) bytes[random() % headerEnd] = static_cast<std::uint8_t>(random());
    ExpectFileOrError(bytes, "round " + std::to_string(round));
  }
}

TEST(AviReader, TopDownFramesKeepTheirRowOrder) {
  // A negative height stores rows top first: the picture read back is the same bar turned
  // upside down.
  Bytes bytes = Generated();
  // Stores the height as the 32-bit pattern of -16.
  Put32(bytes, Find(bytes, "strf") + 8 + 8, static_cast<std::uint32_t>(-16));
  ui::StatusAnimation flipped = ui::ReadAvi(bytes).animation;
  ui::StatusAnimation normal = ui::ReadAvi(Generated()).animation;
  // The height reads back as positive 16 even though the file's height is negative.
  ASSERT_EQ(flipped.height, 16);
  for (int y = 0; y < 16; ++y) {
    // Row y of the flipped read must match row 15 - y of the normal read, in frame 3, comparing
    // every eighth column from 0 to 192.
    for (int x = 0; x < 193; x += 8) EXPECT_EQ(PixelAt(flipped, 3, x, y), PixelAt(normal, 3, x, 15 - y));
  }
}

}  // namespace
}  // namespace qd
