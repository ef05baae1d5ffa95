// Writes the status window's animation: an uncompressed RIFF AVI of 21 frames, 193 x 16
// pixels, 24 bits per pixel, 10 frames per second. A rounded white bar with a grey border,
// across which a group of three green blocks moves from left to right; the last frame leads
// back to the first, so the animation loops.
//
//   avi_generator <out.avi> <out.cpp>
//
// The .cpp holds the same bytes as the array qd::status_resources::kStatusAnimationAvi, so
// that the program carries the animation inside itself.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 193;
constexpr int kHeight = 16;
constexpr int kFrames = 21;
constexpr int kMicrosecondsPerFrame = 100000;
constexpr int kStride = (kWidth * 3 + 3) / 4 * 4;
constexpr int kFrameBytes = kStride * kHeight;

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb kBackground{212, 208, 200};  // the dialog face around the bar's rounded ends
constexpr Rgb kBorder{128, 128, 128};
constexpr Rgb kBar{255, 255, 255};
constexpr Rgb kBlock{34, 177, 76};

// Whether the centre of pixel (x, y) lies inside the rectangle [left, right) x [top, bottom)
// with corners rounded to `radius`.
bool InsideRounded(int x, int y, double left, double top, double right, double bottom, double radius) {
  double cx = x + 0.5;
  double cy = y + 0.5;
  if (cx < left || cx > right || cy < top || cy > bottom) return false;
  double nearestX = cx < left + radius ? left + radius : (cx > right - radius ? right - radius : cx);
  double nearestY = cy < top + radius ? top + radius : (cy > bottom - radius ? bottom - radius : cy);
  double dx = cx - nearestX;
  double dy = cy - nearestY;
  return dx * dx + dy * dy <= radius * radius;
}

// One frame, rows top first.
std::vector<Rgb> DrawFrame(int frame) {
  std::vector<Rgb> pixels(kWidth * kHeight, kBackground);
  constexpr int kBlockWidth = 8;
  constexpr int kBlockPitch = 10;
  int groupLeft = -18 + frame * 10;  // every frame shows at least one block
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Rgb& p = pixels[y * kWidth + x];
      if (!InsideRounded(x, y, 0, 0, kWidth, kHeight, 6)) continue;
      if (!InsideRounded(x, y, 1, 1, kWidth - 1, kHeight - 1, 5)) {
        p = kBorder;
        continue;
      }
      p = kBar;
      bool inBlockRows = y >= 4 && y <= 11;
      bool inTrack = x >= 3 && x <= kWidth - 4;
      if (!inBlockRows || !inTrack) continue;
      for (int block = 0; block < 3; ++block) {
        int left = groupLeft + block * kBlockPitch;
        if (x >= left && x < left + kBlockWidth) p = kBlock;
      }
    }
  }
  return pixels;
}

class RiffWriter {
 public:
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void FourCC(const char* code) { bytes_.insert(bytes_.end(), code, code + 4); }
  // Starts a chunk (or a list, with its type) and returns where its size goes.
  std::size_t Begin(const char* id, const char* listType = nullptr) {
    FourCC(id);
    std::size_t at = bytes_.size();
    U32(0);
    if (listType) FourCC(listType);
    return at;
  }
  void End(std::size_t sizeAt) {
    std::uint32_t size = static_cast<std::uint32_t>(bytes_.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i) bytes_[sizeAt + i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (size & 1) bytes_.push_back(0);
  }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> BuildAvi() {
  RiffWriter w;
  std::size_t riff = w.Begin("RIFF", "AVI ");

  std::size_t hdrl = w.Begin("LIST", "hdrl");
  std::size_t avih = w.Begin("avih");
  w.U32(kMicrosecondsPerFrame);
  w.U32(kFrameBytes * (1000000 / kMicrosecondsPerFrame));  // dwMaxBytesPerSec
  w.U32(0);                                                // dwPaddingGranularity
  w.U32(0x10);                                             // dwFlags: AVIF_HASINDEX
  w.U32(kFrames);                                          // dwTotalFrames
  w.U32(0);                                                // dwInitialFrames
  w.U32(1);                                                // dwStreams
  w.U32(kFrameBytes);                                      // dwSuggestedBufferSize
  w.U32(kWidth);
  w.U32(kHeight);
  for (int i = 0; i < 4; ++i) w.U32(0);  // dwReserved
  w.End(avih);

  std::size_t strl = w.Begin("LIST", "strl");
  std::size_t strh = w.Begin("strh");
  w.FourCC("vids");
  w.FourCC("DIB ");
  w.U32(0);            // dwFlags
  w.U16(0);            // wPriority
  w.U16(0);            // wLanguage
  w.U32(0);            // dwInitialFrames
  w.U32(1);            // dwScale
  w.U32(10);           // dwRate: 10 frames per second
  w.U32(0);            // dwStart
  w.U32(kFrames);      // dwLength
  w.U32(kFrameBytes);  // dwSuggestedBufferSize
  w.U32(0xFFFFFFFF);   // dwQuality: default
  w.U32(0);            // dwSampleSize: frames vary in principle
  w.U16(0);            // rcFrame
  w.U16(0);
  w.U16(kWidth);
  w.U16(kHeight);
  w.End(strh);
  std::size_t strf = w.Begin("strf");
  w.U32(40);  // BITMAPINFOHEADER
  w.U32(kWidth);
  w.U32(kHeight);  // positive: rows stored bottom first
  w.U16(1);        // biPlanes
  w.U16(24);       // biBitCount
  w.U32(0);        // biCompression: BI_RGB
  w.U32(kFrameBytes);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.End(strf);
  w.End(strl);
  w.End(hdrl);

  std::size_t movi = w.Begin("LIST", "movi");
  std::size_t moviType = movi + 4;  // index offsets count from the list's type
  std::vector<std::uint32_t> offsets;
  for (int frame = 0; frame < kFrames; ++frame) {
    std::vector<Rgb> pixels = DrawFrame(frame);
    offsets.push_back(static_cast<std::uint32_t>(w.Size() - moviType));
    std::size_t chunk = w.Begin("00db");
    for (int row = kHeight - 1; row >= 0; --row) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb& p = pixels[row * kWidth + x];
        w.Bytes().push_back(p.b);
        w.Bytes().push_back(p.g);
        w.Bytes().push_back(p.r);
      }
      for (int pad = kWidth * 3; pad < kStride; ++pad) w.Bytes().push_back(0);
    }
    w.End(chunk);
  }
  w.End(movi);

  std::size_t idx1 = w.Begin("idx1");
  for (std::uint32_t offset : offsets) {
    w.FourCC("00db");
    w.U32(0x10);  // AVIIF_KEYFRAME
    w.U32(offset);
    w.U32(kFrameBytes);
  }
  w.End(idx1);
  w.End(riff);
  return std::move(w.Bytes());
}

std::string CppSource(const std::vector<std::uint8_t>& bytes) {
  std::string text =
      "// Generated at build time by setup/status/generator/avi_generator.cpp. Do not edit.\n"
      "#include <cstddef>\n#include <cstdint>\n\n"
      "namespace qd::status_resources {\n\n"
      "extern const std::uint8_t kStatusAnimationAvi[];\n"
      "extern const std::size_t kStatusAnimationAviSize;\n\n"
      "const std::uint8_t kStatusAnimationAvi[] = {";
  char number[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) text += "\n   ";
    std::snprintf(number, sizeof number, " %u,", static_cast<unsigned>(bytes[i]));
    text += number;
  }
  text +=
      "\n};\n\nconst std::size_t kStatusAnimationAviSize = sizeof kStatusAnimationAvi;\n\n"
      "}  // namespace qd::status_resources\n";
  return text;
}

bool WriteFile(const char* path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <out.avi> <out.cpp>\n", argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> avi = BuildAvi();
  std::string source = CppSource(avi);
  if (!WriteFile(argv[1], avi.data(), avi.size()) || !WriteFile(argv[2], source.data(), source.size())) {
    std::fprintf(stderr, "%s: cannot write the animation files\n", argv[0]);
    return 1;
  }
  return 0;
}
