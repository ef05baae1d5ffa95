// Errors the ADO objects raise, with the numbers and texts callers test.
#pragma once

#include <cstdint>
#include <string>

#include "base/error_numbers.h"
#include "platform/ado/provider.h"

namespace qd::ado {

namespace adoerr {
inline constexpr int32_t WrongArguments = 3001;   // arguments of the wrong type or out of range
inline constexpr int32_t NoCurrentRecord = 3021;  // BOF or EOF, or the record was deleted
inline constexpr int32_t ItemNotFound = 3265;     // no field of that name or ordinal
inline constexpr int32_t NotAllowedInContext = 3219;
inline constexpr int32_t NotUpdatable = 3251;
inline constexpr int32_t AlreadyInCollection = 3367;
inline constexpr int32_t ObjectClosed = 3704;
inline constexpr int32_t ObjectOpen = 3705;
inline constexpr int32_t ConnectionNotUsable = 3709;
inline constexpr int32_t WrongValueType = 3421;
inline constexpr int32_t FileAlreadyExists = err::FileAlreadyExists;  // raised with ADO's own texts
inline constexpr int32_t FileNotFound = err::FileNotFound;
inline constexpr int32_t ProviderFailure = -2147467259;  // 0x80004005
}  // namespace adoerr

// Raises the ADO error number with its standard text; source is e.g. "ADODB.Recordset".
[[noreturn]] void raiseAdo(int32_t number, const std::string& source);
// Raises with an own description.
[[noreturn]] void raiseAdo(int32_t number, const std::string& source, const std::string& description);
// Raises a provider error with the provider's text.
[[noreturn]] void raiseProvider(const ProviderError& e);

std::string adoErrorText(int32_t number);

}  // namespace qd::ado
