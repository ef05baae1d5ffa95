/*
 * Checks how DrawAnimationCells turns each RGB frame of a StatusAnimation into one string per
 * frame for a requested number of cells, in each CellColors mode. Each cell averages the pixel
 * columns it covers. The top row gives the foreground of the block character and the bottom row
 * its background. A frame too short for its size becomes blank cells.
 */
#include "platform/ui/animation_cells.h"

#include <gtest/gtest.h>

namespace qd::ui {
namespace {

// Two frames of 4 x 2 pixels: the top row red and black, the bottom row blue; the second
// frame is the first with the columns' halves swapped.
StatusAnimation TwoFrames() {
  StatusAnimation animation;
  animation.width = 4;
  animation.height = 2;
  auto pixel = [](std::vector<uint8_t>& frame, uint8_t r, uint8_t g, uint8_t b) {
    frame.insert(frame.end(), {r, g, b});
  };
  std::vector<uint8_t> first;
  for (int x = 0; x < 4; ++x) pixel(first, x < 2 ? 255 : 0, 0, 0);
  // Two cells over four columns put two columns in each cell. So the bottom row of cell one
  // averages 255 and 0 to 127, which is the 48;2;0;0;127 the expected string shows.
  for (int x = 0; x < 4; ++x) pixel(first, 0, 0, x == 0 ? 255 : 0);  // averaged with its neighbour
  std::vector<uint8_t> second;
  for (int x = 0; x < 4; ++x) pixel(second, x < 2 ? 0 : 255, 0, 0);
  for (int x = 0; x < 4; ++x) pixel(second, 0, 0, 0);
  // Three bytes cannot hold 4 x 2 pixels, so the third expected frame is two blanks in every mode.
  animation.frames = {first, second, {1, 2, 3}};  // the last is short
  return animation;
}

TEST(AnimationCells, HalfBlocksCarryTheAverageOfTheirPixels) {
  const std::string block = "\xE2\x96\x80";
  struct Case {
    CellColors colors;
    std::vector<std::string> frames;
  } cases[] = {
      {CellColors::TrueColor,
       {"\x1b[38;2;255;0;0m\x1b[48;2;0;0;127m" + block + "\x1b[38;2;0;0;0m\x1b[48;2;0;0;0m" + block + "\x1b[0m",
        "\x1b[38;2;0;0;0m\x1b[48;2;0;0;0m" + block + "\x1b[38;2;255;0;0m\x1b[48;2;0;0;0m" + block + "\x1b[0m", "  "}},
      {CellColors::Palette256,
       {"\x1b[38;5;196m\x1b[48;5;18m" + block + "\x1b[38;5;16m\x1b[48;5;16m" + block + "\x1b[0m",
        "\x1b[38;5;16m\x1b[48;5;16m" + block + "\x1b[38;5;196m\x1b[48;5;16m" + block + "\x1b[0m", "  "}},
      {CellColors::Brightness, {". ", " .", "  "}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawAnimationCells(TwoFrames(), 2, c.colors), c.frames) << static_cast<int>(c.colors);
  }
}

TEST(AnimationCells, NeverMoreCellsThanPixelColumnsAndNothingWithoutSize) {
  // Asking for 24 cells from 4 pixel columns gives only 4 cells. Each cell is one character in
  // brightness mode, so the first frame is 4 bytes long.
  EXPECT_EQ(DrawAnimationCells(TwoFrames(), 24, CellColors::Brightness)[0].size(), 4u);
  // A default StatusAnimation has no size and no frames, and yields no strings at all.
  EXPECT_TRUE(DrawAnimationCells(StatusAnimation{}, 24, CellColors::TrueColor).empty());
}

}  // namespace
}  // namespace qd::ui
