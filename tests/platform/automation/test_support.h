#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "platform/automation/error.h"

// Runs fn and returns the automation error number it raised (0 if none).
inline int32_t RaisedNumber(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const qd::AutomationError& e) {
    return e.number();
  }
  return 0;
}
