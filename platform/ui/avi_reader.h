#pragma once
// Reads an uncompressed RIFF AVI (the kind the status window's animation control plays):
// the first stream must be video of 24-bit BI_RGB frames. Frames are taken from the
// "00db"/"00dc" chunks of the "movi" list (also inside "rec " lists) in file order.
//
// The input is untrusted: every size is checked against the bytes there are, the picture
// is limited to kMaxAviSide pixels a side, and anything that does not hold up raises
// AviError with a text saying what is wrong. The work is bounded by the input's size.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/ui/user_interface.h"

namespace qd::ui {

inline constexpr int32_t kMaxAviSide = 4096;

class AviError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AviFile {
  // Main header ("avih").
  int32_t microsecondsPerFrame = 0;
  int32_t totalFrames = 0;  // as declared; the frames themselves are in `animation`
  int32_t streams = 0;
  bool hasIndexFlag = false;  // AVIF_HASINDEX
  // Video stream header ("strh") and format ("strf").
  int32_t scale = 0;
  int32_t rate = 0;
  int32_t length = 0;
  int32_t bitsPerPixel = 0;
  int32_t compression = 0;
  // Number of entries of the "idx1" index, 0 without one.
  int32_t indexEntries = 0;
  // Width, height, frame time and frames top row first as red, green, blue.
  StatusAnimation animation;
};

AviFile ReadAvi(std::span<const std::uint8_t> bytes);

}  // namespace qd::ui
