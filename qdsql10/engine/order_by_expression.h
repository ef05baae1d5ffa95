#pragma once
// CQdOrderByExpression: one sort expression of a query definition.

#include <cstdint>
#include <string>

#include "platform/automation/object.h"

namespace qd {

class CQdOrderByExpression : public Object {
 public:
  CQdOrderByExpression();
  ~CQdOrderByExpression() override;
  const ClassInfo* Class() const override;

  // The field ID, as text.
  std::string SortingColumn;
  // "Descending", "... Last", "Choice Order ...", or an ascending choice.
  std::string Criteria;
  // Position in the definition; not used by the library.
  int32_t Row = 0;
  int32_t InstanceNumber() const noexcept { return instance_; }

 private:
  int32_t instance_;
};

}  // namespace qd
