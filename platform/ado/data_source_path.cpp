/*
 * Passes ":memory:" and "file:" URIs through unchanged; any other Data Source goes through
 * os::ToHostPath.
 */
#include "platform/ado/data_source_path.h"

#include "platform/os/paths.h"

namespace qd::ado {

std::string dataSourceHostPath(const std::string& dataSource) {
  if (dataSource == ":memory:" || dataSource.rfind("file:", 0) == 0) return dataSource;
  return os::ToHostPath(dataSource);
}

}  // namespace qd::ado
