// The error number a call raises, for tests that check which error a call fails with.
#pragma once

#include <cstdint>

#include "platform/automation/error.h"

namespace qd::testing {

// Runs the call and returns the number of the automation error it raised, 0 when none.
template <class F>
int32_t ErrorNumberOf(F&& call) {
  try {
    call();
  } catch (const AutomationError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace qd::testing
