#include "tools/qdsql/macro_setup.h"

namespace qd::qdsql {

Ref<Object> LoadMacroCollection(CQdProject& project) {
  // The macro collection cannot be initialised from a project yet.
  return nullptr;
}

}  // namespace qd::qdsql
