/*
 * Joins two paths with one backslash between them; the reference overload trims its arguments in
 * place, while the const overload works on copies.
 */
#include "common/file_system_path.h"

namespace qd::basFileSystem {

std::string ConcatenatePath(std::string& strFirstPath, std::string& strSecondPath) {
  while (!strFirstPath.empty() && strFirstPath.back() == '\\') strFirstPath.pop_back();
  size_t lead = strSecondPath.find_first_not_of('\\');
  // A second path made only of backslashes gives npos and is erased entirely, so "C:\" and "\"
  // give "C:\".
  strSecondPath.erase(0, lead == std::string::npos ? strSecondPath.size() : lead);
  return strFirstPath + "\\" + strSecondPath;
}

std::string ConcatenatePath(const std::string& strFirstPath, const std::string& strSecondPath) {
  std::string first = strFirstPath, second = strSecondPath;
  return ConcatenatePath(first, second);
}

}  // namespace qd::basFileSystem
