#pragma once
// CQdErrorObject: a holder of one error's five properties, used to keep a
// pending error alive across further calls (Push, call, Pop).

#include "platform/automation/error.h"

namespace qd {

class CQdErrorObject {
 public:
  const std::string& Source() const noexcept { return saved_.source; }
  void Source(std::string v) { saved_.source = std::move(v); }
  const std::string& Description() const noexcept { return saved_.description; }
  void Description(std::string v) { saved_.description = std::move(v); }
  int32_t Number() const noexcept { return saved_.number; }
  void Number(int32_t v) noexcept { saved_.number = v; }
  const std::string& HelpFile() const noexcept { return saved_.helpFile; }
  void HelpFile(std::string v) { saved_.helpFile = std::move(v); }
  int32_t HelpContext() const noexcept { return saved_.helpContext; }
  void HelpContext(int32_t v) noexcept { saved_.helpContext = v; }

  // Copies all five properties from oError (a second Push overwrites the first).
  void Push(const ErrorInfo& oError) { saved_ = oError; }
  // Writes all five properties back into oError.
  void Pop(ErrorInfo& oError) const { oError = saved_; }

  const ErrorInfo& Saved() const noexcept { return saved_; }

 private:
  ErrorInfo saved_;
};

// An error is pending when its number is not 0 or its description is not empty.
inline bool IsErrorPending(const ErrorInfo& e) noexcept { return e.number != 0 || !e.description.empty(); }

}  // namespace qd
