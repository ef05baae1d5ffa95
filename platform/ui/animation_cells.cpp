/*
 * Turns each frame of the status animation, stored as packed RGB bytes of width by height pixels,
 * into one terminal line. DrawAnimationCells splits the frame into column bands and a top and a
 * bottom half, Average reduces each block to one colour, and AppendCell writes that colour pair in
 * the chosen mode. CellColorsFromEnvironment picks the mode from environment variables.
 */
#include "platform/ui/animation_cells.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/text_compare.h"

namespace qd::ui {
namespace {

constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";  // U+2580
constexpr std::string_view kBrightnessRamp = " .:-=+*#%@";

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// The average colour of the pixels in columns [x0, x1) and rows [y0, y1).
Rgb Average(const StatusAnimation& animation, const std::vector<uint8_t>& frame, int32_t x0, int32_t x1, int32_t y0,
            int32_t y1) {
  long sum[3] = {0, 0, 0};
  long count = 0;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      // Pixels are stored row by row with three bytes each, so pixel (x, y) starts at (y·width +
      // x)·3.
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(animation.width) + static_cast<size_t>(x)) * 3;
      for (int k = 0; k < 3; ++k) sum[k] += frame[at + static_cast<size_t>(k)];
      ++count;
    }
  }
  // Only an empty block has a count of zero, and it yields black.
  if (count == 0) return {};
  return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count)};
}

int PaletteIndex(const Rgb& c) {
  // Each channel is rounded to one of six cube levels: 128 gives (640+127)/255 = 3. The cube
  // starts at index 16, so pure red (255,0,0) becomes 16 + 36·5 = 196.
  auto level = [](int v) { return (v * 5 + 127) / 255; };
  return 16 + 36 * level(c.red) + 6 * level(c.green) + level(c.blue);
}

// Weighted brightness from 0 to 255; the weights sum to 1000, so white gives 255.
int Luminance(const Rgb& c) { return (c.red * 299 + c.green * 587 + c.blue * 114) / 1000; }

void AppendCell(std::string& out, const Rgb& top, const Rgb& bottom, CellColors colors) {
  switch (colors) {
    case CellColors::TrueColor:
      out += "\x1b[38;2;" + std::to_string(top.red) + ';' + std::to_string(top.green) + ';' + std::to_string(top.blue) +
             "m\x1b[48;2;" + std::to_string(bottom.red) + ';' + std::to_string(bottom.green) + ';' +
             std::to_string(bottom.blue) + 'm';
      out += kUpperHalfBlock;
      break;
    case CellColors::Palette256:
      out +=
          "\x1b[38;5;" + std::to_string(PaletteIndex(top)) + "m\x1b[48;5;" + std::to_string(PaletteIndex(bottom)) + 'm';
      out += kUpperHalfBlock;
      break;
    case CellColors::Brightness: {
      const int light = (Luminance(top) + Luminance(bottom)) / 2;
      // Scales the averaged brightness onto the ten ramp characters: 255 gives index 9 ('@'), and
      // 128 gives 128·9/255 = 4 ('=').
      out += kBrightnessRamp[static_cast<size_t>(light) * (kBrightnessRamp.size() - 1) / 255];
      break;
    }
  }
}

}  // namespace

CellColors CellColorsFromEnvironment() {
  const char* colorTerm = std::getenv("COLORTERM");
  // COLORTERM is checked first, so a truecolor terminal keeps its colour even when NO_COLOR is
  // set.
  if (colorTerm && (EqualsAsciiNoCase(colorTerm, "truecolor") || EqualsAsciiNoCase(colorTerm, "24bit"))) {
    return CellColors::TrueColor;
  }
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor && *noColor) return CellColors::Brightness;
  return CellColors::Palette256;
}

std::vector<std::string> DrawAnimationCells(const StatusAnimation& animation, int32_t cells, CellColors colors) {
  std::vector<std::string> lines;
  if (animation.width <= 0 || animation.height <= 0 || cells <= 0) return lines;
  // Cells are capped at the frame width, so each cell covers at least one pixel column.
  cells = std::min(cells, animation.width);
  const size_t frameBytes = static_cast<size_t>(animation.width) * static_cast<size_t>(animation.height) * 3;
  // A frame of one pixel row shows that row in both halves.
  const int32_t middle = animation.height == 1 ? 1 : animation.height / 2;
  // For height 3, middle is 1, the top half is row 0 and the bottom half is rows 1 and 2, so an
  // odd middle row goes to the bottom.
  const int32_t bottomStart = animation.height == 1 ? 0 : middle;
  for (const std::vector<uint8_t>& frame : animation.frames) {
    std::string line;
    // A short frame becomes blank cells instead of reading past its bytes, which keeps exactly one
    // line per frame.
    if (frame.size() < frameBytes) {
      line.assign(static_cast<size_t>(cells), ' ');
      lines.push_back(std::move(line));
      continue;
    }
    for (int32_t c = 0; c < cells; ++c) {
      // Band edges spread the pixel columns evenly: width 10 in 4 cells gives bands starting at 0,
      // 2, 5 and 7, and the max keeps every band at least one column wide.
      const int32_t x0 = c * animation.width / cells;
      const int32_t x1 = std::max(x0 + 1, (c + 1) * animation.width / cells);
      AppendCell(line, Average(animation, frame, x0, x1, 0, middle),
                 Average(animation, frame, x0, x1, bottomStart, animation.height), colors);
    }
    // Brightness lines contain no escapes, so only coloured lines end with a reset.
    if (colors != CellColors::Brightness) line += "\x1b[0m";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qd::ui
