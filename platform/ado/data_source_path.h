// Data Source of the SQLite provider: a Windows path through the machine's path mapping,
// a host path, ":memory:" or a "file:" URI.
#pragma once

#include <string>

namespace qd::ado {

std::string dataSourceHostPath(const std::string& dataSource);

}  // namespace qd::ado
