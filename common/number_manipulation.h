#pragma once
// CQdNumberManipulation: null-safe number conversions with the automation
// core's rules (banker's rounding, numeric text), and two number helpers. It
// owns a CQdEventLogger and reports its life with instance number 0.

#include <cstdint>
#include <string>

#include "common/event_logger.h"
#include "platform/automation/variant.h"

namespace qd {

class CQdNumberManipulation {
 public:
  CQdNumberManipulation();
  ~CQdNumberManipulation();
  CQdNumberManipulation(const CQdNumberManipulation&) = delete;
  CQdNumberManipulation& operator=(const CQdNumberManipulation&) = delete;

  // The powers of two that sum to the value, largest first, joined by ","
  // (13 gives "8,4,1"); empty for 0 and below.
  std::string DecomposeNumberInTerms(int32_t lngValue);
  // 0 for Empty, Null and values that do not convert; else CLng of the value.
  int32_t IfNullL(const Variant& varField);
  // The zero date for Empty, Null and values that do not convert; else CDate.
  double IfNullD(const Variant& varField);
  // The number that starts at the first digit of the text (digits with an
  // optional "." fraction); 0 when the text has no digit.
  double GetFirstNumericValue(const Variant& vValue);

 private:
  CQdEventLogger logger_;
};

// The thread's shared instance, created on first use and kept until the thread ends.
CQdNumberManipulation& SharedNumberManipulation();

}  // namespace qd
