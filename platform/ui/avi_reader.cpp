/*
 * Parses an uncompressed AVI held in memory. ReadAvi checks the RIFF header, then walks the
 * top-level chunks with ChunkWalker to find the first 'hdrl' list, the first 'movi' list and the
 * 'idx1' size. ReadHeaderList then fills AviFile from 'avih' and from the first 'strl' list's
 * 'strh' and 'strf'. A Headers value carries the found-flags and the signed picture size from that
 * header pass to the frame pass. After the format, size and frame time pass their checks,
 * ReadFrames walks 'movi' and any nested 'rec ' lists, and converts each frame chunk into
 * top-first RGB rows. Every nested walker is given the file offset of its data, so each AviError
 * names a position in the file.
 */
#include "platform/ui/avi_reader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace qd::ui {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Packs the four characters little-endian, so the result equals what U32 reads from those bytes;
// "RIFF" can be compared directly with U32(bytes, 0).
constexpr std::uint32_t FourCC(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3])) << 24;
}

// A four-character code as text for messages; bytes that are not printable show as '?'.
std::string FourCCText(std::uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    // Byte i of the code is the i-th character, the same packing that FourCC uses.
    char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return "'" + text + "'";
}

// No bounds check is done here: each caller has already checked that the four (or two) bytes lie
// inside data.
std::uint32_t U32(Bytes data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
         static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

std::uint16_t U16(Bytes data, std::size_t at) { return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8); }

// Reinterprets the bits, so 0xFFFFFFFF gives -1; a negative bitmap height arrives this way.
int32_t I32(Bytes data, std::size_t at) { return static_cast<int32_t>(U32(data, at)); }

// A value that must fit a signed 32-bit field of the result.
int32_t Positive32(std::uint32_t value, const char* what) {
  // Values above 2147483647 throw instead of wrapping to negative; zero passes.
  if (value > static_cast<std::uint32_t>(std::numeric_limits<int32_t>::max())) {
    throw AviError(std::string("AVI ") + what + " is out of range: " + std::to_string(value));
  }
  return static_cast<int32_t>(value);
}

// A chunk found by ChunkWalker; data is a view into the caller's bytes and owns nothing.
struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t listType = 0;  // for "LIST" chunks: the list's type
  Bytes data;                  // the contents (after the list type for lists)
  std::size_t offset = 0;      // where the chunk starts, in the file
};

// Walks the chunks of one RIFF level. `base` is the offset of `data` in the file, for messages.
class ChunkWalker {
 public:
  ChunkWalker(Bytes data, std::size_t base) : data_(data), base_(base) {}

  // An exact end of the level returns nothing, but a partial header or an oversized size throws:
  // with 20 bytes left and a claimed size of 16, 16 > 12 throws.
  std::optional<Chunk> Next() {
    if (pos_ >= data_.size()) return std::nullopt;
    std::size_t remaining = data_.size() - pos_;
    if (remaining < 8) {
      throw AviError("AVI chunk header at offset " + std::to_string(base_ + pos_) + " is cut short");
    }
    Chunk chunk;
    chunk.id = U32(data_, pos_);
    chunk.offset = base_ + pos_;
    std::uint32_t size = U32(data_, pos_ + 4);
    // Comparing against remaining - 8 cannot overflow, because remaining is at least 8 here; pos_
    // + 8 + size could wrap.
    if (size > remaining - 8) {
      throw AviError("AVI chunk " + FourCCText(chunk.id) + " at offset " + std::to_string(chunk.offset) + " claims " +
                     std::to_string(size) + " bytes, only " + std::to_string(remaining - 8) + " remain");
    }
    chunk.data = data_.subspan(pos_ + 8, size);
    if (chunk.id == FourCC("LIST")) {
      if (size < 4) throw AviError("AVI list at offset " + std::to_string(chunk.offset) + " has no type");
      chunk.listType = U32(chunk.data, 0);
      chunk.data = chunk.data.subspan(4);
    }
    // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
    pos_ += 8 + static_cast<std::size_t>(size) + (size & 1);
    return chunk;
  }

  // The file offset of a chunk's data (after the list type for lists).
  std::size_t DataOffset(const Chunk& chunk) const { return chunk.offset + (chunk.listType ? 12 : 8); }

 private:
  Bytes data_;
  std::size_t base_;
  std::size_t pos_ = 0;
};

// The have* flags make the first chunk of each kind win over later duplicates; the sign of height
// is kept here because it decides row order.
struct Headers {
  bool haveMain = false;
  bool haveStreamHeader = false;
  bool haveFormat = false;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows stored top first
};

void ReadMainHeader(const Chunk& chunk, AviFile& avi) {
  if (chunk.data.size() < 40) throw AviError("AVI main header is too short");
  // Reads the frame time at offset 0, the flags at 12, the total frames at 16 and the stream count
  // at 24.
  avi.microsecondsPerFrame = Positive32(U32(chunk.data, 0), "frame time");
  avi.hasIndexFlag = (U32(chunk.data, 12) & 0x10) != 0;
  avi.totalFrames = Positive32(U32(chunk.data, 16), "frame count");
  avi.streams = Positive32(U32(chunk.data, 24), "stream count");
}

void ReadStreamList(const Chunk& list, std::size_t base, AviFile& avi, Headers& headers) {
  ChunkWalker walker(list.data, base);
  while (auto chunk = walker.Next()) {
    // Only the first 'strh' in the list counts, and its type must be 'vids', or the whole file is
    // rejected.
    if (chunk->id == FourCC("strh") && !headers.haveStreamHeader) {
      if (chunk->data.size() < 36) throw AviError("AVI stream header is too short");
      std::uint32_t type = U32(chunk->data, 0);
      if (type != FourCC("vids")) throw AviError("AVI first stream is " + FourCCText(type) + ", not video");
      // Scale, rate and length come from offsets 20, 24 and 32 of the stream header.
      avi.scale = Positive32(U32(chunk->data, 20), "stream scale");
      avi.rate = Positive32(U32(chunk->data, 24), "stream rate");
      avi.length = Positive32(U32(chunk->data, 32), "stream length");
      headers.haveStreamHeader = true;
    } else if (chunk->id == FourCC("strf") && !headers.haveFormat) {
      if (chunk->data.size() < 40) throw AviError("AVI stream format is too short for a bitmap header");
      // Bitmap header fields: width at 4, signed height at 8, planes at 12, bits per pixel at 14,
      // compression at 16.
      headers.width = I32(chunk->data, 4);
      headers.height = I32(chunk->data, 8);
      std::uint16_t planes = U16(chunk->data, 12);
      avi.bitsPerPixel = U16(chunk->data, 14);
      avi.compression = I32(chunk->data, 16);
      if (planes != 1) throw AviError("AVI bitmap has " + std::to_string(planes) + " planes, not 1");
      headers.haveFormat = true;
    }
  }
}

void ReadHeaderList(const Chunk& list, std::size_t base, AviFile& avi, Headers& headers) {
  ChunkWalker walker(list.data, base);
  bool haveStreamList = false;
  while (auto chunk = walker.Next()) {
    if (chunk->id == FourCC("avih") && !headers.haveMain) {
      ReadMainHeader(*chunk, avi);
      headers.haveMain = true;
    } else if (chunk->listType == FourCC("strl") && !haveStreamList) {
      // Only the first stream is played.
      ReadStreamList(*chunk, walker.DataOffset(*chunk), avi, headers);
      haveStreamList = true;
    }
  }
  // These checks come after the loop, so the order of the chunks inside 'hdrl' does not matter.
  if (!headers.haveMain) throw AviError("AVI has no main header ('avih')");
  if (!headers.haveStreamHeader) throw AviError("AVI has no stream header ('strh')");
  if (!headers.haveFormat) throw AviError("AVI has no stream format ('strf')");
}

// One stored frame (rows of blue, green, red, padded to 4 bytes) as top-first red, green, blue.
std::vector<std::uint8_t> ConvertFrame(Bytes data, int32_t width, int32_t height, bool bottomUp, std::size_t stride) {
  // The caller guarantees stride * height input bytes. For a bottom-up frame of height 2, output
  // row 0 reads stored row 1.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int32_t row = 0; row < height; ++row) {
    std::size_t storedRow = bottomUp ? static_cast<std::size_t>(height - 1 - row) : static_cast<std::size_t>(row);
    const std::uint8_t* in = data.data() + storedRow * stride;
    std::uint8_t* out = rgb.data() + static_cast<std::size_t>(row) * width * 3;
    for (int32_t x = 0; x < width; ++x) {
      // Swaps the stored blue and red bytes; green stays in the middle.
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return rgb;
}

void ReadFrames(const Chunk& movi, std::size_t base, const Headers& headers, AviFile& avi) {
  int32_t width = headers.width;
  int32_t height = std::abs(headers.height);
  // A positive height means the rows are stored bottom row first; a negative height means top row
  // first.
  bool bottomUp = headers.height > 0;
  // Rows are padded to 4 bytes: a width of 5 gives 15 bytes, rounded to (15 + 3) / 4 * 4 = 16.
  std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  std::size_t frameBytes = stride * static_cast<std::size_t>(height);

  auto takeFrame = [&](const Chunk& chunk) {
    // A chunk larger than frameBytes is accepted and its extra bytes are ignored; the frame number
    // in the message is the count already taken.
    if (chunk.data.size() < frameBytes) {
      throw AviError("AVI frame " + std::to_string(avi.animation.frames.size()) + " has " +
                     std::to_string(chunk.data.size()) + " bytes, a " + std::to_string(width) + " x " +
                     std::to_string(height) + " picture needs " + std::to_string(frameBytes));
    }
    avi.animation.frames.push_back(ConvertFrame(chunk.data, width, height, bottomUp, stride));
  };
  // Only stream 00 is read, as uncompressed ('db') or compressed ('dc') data chunks.
  auto isFrame = [](const Chunk& chunk) { return chunk.id == FourCC("00db") || chunk.id == FourCC("00dc"); };

  ChunkWalker walker(movi.data, base);
  while (auto chunk = walker.Next()) {
    if (isFrame(*chunk)) {
      takeFrame(*chunk);
    } else if (chunk->listType == FourCC("rec ")) {
      ChunkWalker inner(chunk->data, walker.DataOffset(*chunk));
      while (auto part = inner.Next()) {
        if (isFrame(*part)) takeFrame(*part);
      }
    }
  }
}

}  // namespace

AviFile ReadAvi(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12) throw AviError("AVI file is too short for a RIFF header");
  if (U32(bytes, 0) != FourCC("RIFF")) throw AviError("not a RIFF file");
  if (U32(bytes, 8) != FourCC("AVI ")) throw AviError("RIFF file of form " + FourCCText(U32(bytes, 8)) + ", not AVI");
  std::uint32_t riffSize = U32(bytes, 4);
  // riffSize counts the 4-byte form type and must fit after the 8-byte header: a 100-byte file
  // allows at most 92. Bytes past it are ignored.
  if (riffSize < 4 || riffSize > bytes.size() - 8) {
    throw AviError("RIFF size " + std::to_string(riffSize) + " does not fit the file's " +
                   std::to_string(bytes.size()) + " bytes (cut short?)");
  }

  AviFile avi;
  Headers headers;
  std::optional<Chunk> headerList;
  std::optional<Chunk> movieList;
  std::size_t headerBase = 0;
  std::size_t movieBase = 0;
  // Walks the form's contents, which start at file offset 12.
  ChunkWalker walker(bytes.subspan(12, riffSize - 4), 12);
  while (auto chunk = walker.Next()) {
    if (chunk->listType == FourCC("hdrl") && !headerList) {
      headerList = chunk;
      headerBase = walker.DataOffset(*chunk);
    } else if (chunk->listType == FourCC("movi") && !movieList) {
      movieList = chunk;
      movieBase = walker.DataOffset(*chunk);
    } else if (chunk->id == FourCC("idx1") && avi.indexEntries == 0) {
      // Each index entry is 16 bytes; a partial trailing entry is not counted.
      avi.indexEntries = static_cast<int32_t>(chunk->data.size() / 16);
    }
  }
  if (!headerList) throw AviError("AVI has no header list ('hdrl')");
  if (!movieList) throw AviError("AVI has no movie list ('movi')");
  // The headers are parsed only after the whole walk, so 'hdrl' and 'movi' may appear in either
  // order.
  ReadHeaderList(*headerList, headerBase, avi, headers);

  if (avi.compression != 0) throw AviError("AVI frames are compressed (" + FourCCText(avi.compression) + ")");
  if (avi.bitsPerPixel != 24) {
    throw AviError("AVI frames have " + std::to_string(avi.bitsPerPixel) + " bits per pixel, not 24");
  }
  // A height from -kMaxAviSide to kMaxAviSide other than 0 passes. This bounds the memory of each
  // frame before any frame is converted.
  if (headers.width < 1 || headers.width > kMaxAviSide || headers.height == 0 || headers.height < -kMaxAviSide ||
      headers.height > kMaxAviSide) {
    throw AviError("AVI picture size " + std::to_string(headers.width) + " x " + std::to_string(headers.height) +
                   " is not between 1 and " + std::to_string(kMaxAviSide) + " pixels a side");
  }
  // Falls back to the stream rate: scale 1 and rate 15 give 1 * 1000000 / 15 = 66666 µs. The
  // 64-bit product avoids overflow, and the result is clamped.
  if (avi.microsecondsPerFrame == 0 && avi.scale > 0 && avi.rate > 0) {
    std::int64_t fromRate = static_cast<std::int64_t>(avi.scale) * 1000000 / avi.rate;
    avi.microsecondsPerFrame =
        static_cast<int32_t>(std::min<std::int64_t>(fromRate, std::numeric_limits<int32_t>::max()));
  }
  if (avi.microsecondsPerFrame == 0) throw AviError("AVI has no frame time");

  // Frames are read only after the format and size checks, which ConvertFrame relies on.
  ReadFrames(*movieList, movieBase, headers, avi);
  if (avi.animation.frames.empty()) throw AviError("AVI has no video frames");
  // The animation gets a positive height, since its frames are already top row first.
  avi.animation.width = headers.width;
  avi.animation.height = std::abs(headers.height);
  avi.animation.microsecondsPerFrame = avi.microsecondsPerFrame;
  return avi;
}

}  // namespace qd::ui
