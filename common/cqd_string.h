#pragma once
// CQdString: a text template with numbered placeholders (marker + 1, marker + 2,
// ...; the marker is "%" unless another is given).
//
// Arguments are filled from the last to the first, each placeholder replaced
// case-insensitively, so %12 is filled before %1 and a value that holds a
// placeholder is never filled again. Placeholders without an argument stay.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/automation/variant.h"

namespace qd {

class CQdString {
 public:
  CQdString() = default;
  explicit CQdString(std::string strString, std::string marker = {}) {
    InitializeString(std::move(strString), std::move(marker));
  }

  // The arguments in order: the first fills %1.
  std::string FormatString(std::initializer_list<Variant> arguments) const;
  std::string FormatString(const std::vector<Variant>& arguments) const;
  // An empty marker means "%".
  void InitializeString(std::string strString, std::string VARIABLE_ARGUMENT_STRING = {});
  const std::string& VBString() const noexcept { return template_; }
  // Element i of the array fills marker + (i + 1); a non-array raises 13.
  std::string FormatStringVar(const Variant& ArgumentsArray) const;

 private:
  std::string Format(const Variant* arguments, int32_t lower, int32_t upper) const;

  std::string template_;
  std::string marker_ = "%";
};

}  // namespace qd
