// Conversions between stored column values and Variants, by ADO column type.
#pragma once

#include <optional>
#include <string>

#include "platform/ado/provider.h"
#include "platform/automation/variant.h"

namespace qd::ado {

// The current cell of a cursor as the Variant a Field reports for a column of that type.
Variant cellToVariant(Cursor& cursor, int column, int adoType);
// The same into an existing variant; a text cell of a text column reuses the variant's
// own string when it holds one alone (forward-only row buffers).
void assignCell(Variant& target, Cursor& cursor, int column, int adoType);

// A value assigned to a field, converted to the field's type (Null and Empty stay as they
// are; a value that cannot be converted raises 3421).
Variant coerceToFieldType(const Variant& value, int adoType);

// The XML text of a value for the persisted format; nothing for Null and Empty.
std::optional<std::string> variantToXmlText(const Variant& value, int adoType);
// A value read from the persisted format; nothing when the text is not a value of the
// column's type ("1.7" or "abc" for an integer column, "notadate" for a date).
std::optional<Variant> xmlTextToVariant(const std::string& text, int adoType);
// "an integer", "a date", ...: what a column of the type holds, for messages.
const char* describeXmlValueType(int adoType);

// "2026-12-13 15:30:00", "2026-12-13T15:30:00.250", "2026-12-13" -> OLE date.
bool parseIsoDateTime(std::string_view text, double& oleDate);
// OLE date -> "2026-12-13T15:30:00".
std::string formatIsoDateTime(double oleDate);

bool isDateType(int adoType);
bool isNumericType(int adoType);
bool isTextType(int adoType);

}  // namespace qd::ado
