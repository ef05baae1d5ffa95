#pragma once
// CQdProjectLoader: opens a project file for hosts that reach the data-definition
// objects late-bound (scripts): Load(strProjectFile) gives the CQdProject with
// its data stores, fields and executer.

#include <string>

#include "platform/automation/object.h"

namespace qd {

class CQdProjectLoader : public Object {
 public:
  const ClassInfo* Class() const override;
};

}  // namespace qd
