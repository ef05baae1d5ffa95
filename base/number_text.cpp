/*
 * Zero-pads an int to at least two characters with snprintf; -5 gives "-5".
 */
#include "base/number_text.h"

#include <cstdio>

namespace qd {

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace qd
