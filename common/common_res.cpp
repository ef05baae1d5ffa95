#include "common/common_res.h"

// Interim table: the event-type words only, until the resource provider lands.
namespace qd::basCommonRes {

std::string LoadCommonResString(const std::string& strIdentifier) {
  if (strIdentifier == "ERROR_TYPE_ID") return "Error";
  if (strIdentifier == "WARNING_TYPE_ID") return "Warning";
  if (strIdentifier == "INFO_TYPE_ID") return "Information";
  return strIdentifier;
}

}  // namespace qd::basCommonRes
