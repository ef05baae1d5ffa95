#pragma once
// IQdUserInteraction: 1 (interactive, the default) logs failures in full and
// raises them on; 0 (quiet) swallows the failures the implementing class names.

#include <cstdint>

namespace qd {

class IQdUserInteraction {
 public:
  virtual ~IQdUserInteraction() = default;
  int32_t UserInteraction() const noexcept { return userInteraction_; }
  void UserInteraction(int32_t value) noexcept { userInteraction_ = value; }

 protected:
  int32_t userInteraction_ = 1;
};

}  // namespace qd
