#include "qdsql10/sql/library_strings.h"

namespace qd::basLibraryStrings {

std::string LoadResString(int32_t lngID) {
  switch (lngID) {
    case 200: return ";";                           // separator of a join step
    case 210: return "%2..%3";                      // table in another database, same server
    case 211: return "%1.%2.[dbo].%3";              // table on another server
    case 411: return "yyyy-mm-dd";                  // date format
    case 412: return "hh:mm:ss";                    // time format
    case 413: return "CONVERT(VARCHAR, %1 , 111)";  // date column on SQL Server
    case 414: return "CONVERT(VARCHAR, %1 , 8)";    // time column on SQL Server
    case 419: return "CONVERT(VARCHAR(4000),%1)";   // long-text column on SQL Server
    case 420: return "{d '%1' }";                   // date value on SQL Server
    case 424: return "yyyy-mm-dd hh:mm:ss";         // date-and-time format
    case 425: return "{ts '%1' }";                  // date-and-time value on SQL Server
    case 430: return "N";                           // prefix of text values on SQL Server
    default: return {};
  }
}

}  // namespace qd::basLibraryStrings
