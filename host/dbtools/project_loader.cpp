/*
 * Offers scripts a single Load method that forwards its one string argument to CQdProject::Load
 * and returns the project as an object.
 */
#include "host/dbtools/project_loader.h"

#include "host/project.h"

namespace qd {

const ClassInfo* CQdProjectLoader::Class() const {
  static const ClassInfo info =
      ClassBuilder<CQdProjectLoader>("CQdProjectLoader")
          .Method("Load",
                  [](CQdProjectLoader&, Args a) { return Variant(Ref<Object>(CQdProject::Load(a[0].ToString()))); },
                  {1, 1})
          .Build();
  return &info;
}

}  // namespace qd
