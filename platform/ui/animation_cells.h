#pragma once
// The status animation drawn as one line of character cells, for the terminal's status
// line. Each cell shows two pixel rows with the upper-half-block character: the top half
// of the frame in its foreground colour, the bottom half in its background colour; each
// half is the average of the pixels the cell covers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/user_interface.h"

namespace qd::ui {

enum class CellColors {
  TrueColor,   // 24-bit colour escapes
  Palette256,  // the 256-colour palette's 6x6x6 cube
  Brightness,  // no colour: a character by brightness (" .:-=+*#%@")
};

// The colours the terminal takes: 24-bit when COLORTERM is "truecolor" or "24bit", none
// when NO_COLOR is set (and not empty), else the 256-colour palette.
CellColors CellColorsFromEnvironment();

// Each frame of the animation as `cells` cells (fewer when the frame is narrower), ready
// to write; colour escapes end with a reset. A frame with too few bytes draws blank
// cells; an animation without size gives no frames.
std::vector<std::string> DrawAnimationCells(const StatusAnimation& animation, int32_t cells, CellColors colors);

}  // namespace qd::ui
