#pragma once
// Checks that keep text taken from saved conditions inside the literal or
// identifier it belongs to: the WHERE builder accepts a constant only when it
// is one SQL literal, an operator only from the list the product uses, and
// writes a field name it does not know as a bracketed identifier.

#include <cstdint>
#include <string>
#include <string_view>

namespace qd::basSqlLiterals {

// Digits with an optional sign, decimal part and exponent ("-5555", "1.5e3").
bool IsNumericLiteral(std::string_view text);
// A value a date, time or date-and-time field accepts: a date (yyyy-mm-dd,
// yyyy/m/d as the date macros write it, or m/d/yyyy), optionally followed by a
// blank and a time (h:mm or h:mm:ss, optionally AM or PM); when `timeAlone`, a
// time by itself too. The day must exist in the calendar. A value already in
// the delimiters the formatting writes (#...#, '...', {d '...' }) is read inside them.
bool IsDateValueText(std::string_view text, bool timeAlone);
// A value a number field accepts: a numeric literal (see above), bare or in
// single quotes.
bool IsNumberValueText(std::string_view text);
// One quoted text: '...' with every inner quote doubled, optionally N'...'.
bool IsQuotedTextLiteral(std::string_view text);
// A date or time constant as the formatting writes it: #...# (no # inside),
// a quoted text, or an ODBC escape {d '...' } / {t '...' } / {ts '...' }.
bool IsDateLiteral(std::string_view text);
// One literal of any of the kinds above.
bool IsSingleLiteral(std::string_view text);
// "(" literal ["," literal ...] ")" where each literal is numeric or quoted text.
bool IsLiteralList(std::string_view text);
// A literal list (see above) with every quoted text put into lower(): "('A', 2)"
// gives "(lower('A'), 2)". Text that is no literal list comes back unchanged.
std::string LowerListTexts(std::string_view text);
// The text as a quoted SQL text with every "'" doubled.
std::string EscapedTextLiteral(std::string_view text);
// The formatted text is the template filled with one literal: the template
// (one "%1") around a text with no quote of its own when "%1" stands between
// quotes in the template, around one literal otherwise.
bool IsTemplateAroundLiteral(std::string_view formatted, std::string_view filledTemplate);

// The LIKE value that finds the text anywhere, the text's own wildcards
// matching themselves: '%text%' with "%", "_" (and "[" for Jet and SQL
// Server, providers 1 and 2) escaped as the provider reads it: in brackets
// for Jet and SQL Server, through an ESCAPE clause otherwise. A text without
// wildcards gives '%text%' exactly; for PostgreSQL (4) a backslash counts as a
// wildcard, since its LIKE reads one as an escape.
std::string ContainsPattern(std::string_view text, int32_t providerType);

// The operator with blanks trimmed and runs of blanks made one, upper case
// ("not   like" gives "NOT LIKE").
std::string NormalizeOperator(std::string_view op);
// =, <>, !=, <, >, <=, >=, LIKE, NOT LIKE, IN, NOT IN, IS, IS NOT, IS NULL,
// IS NOT NULL, BETWEEN, NOT BETWEEN, and the special operators CONTAINS and UPDATE (compared normalized).
bool IsAllowedOperator(std::string_view op);

// One or more bracketed identifiers joined by "." ("[a]", "[t].[c]"), every
// "]" inside a name doubled.
bool IsBracketedIdentifier(std::string_view name);
// The name as one bracketed identifier with "]" doubled; a name that already
// is a bracketed identifier (see above) comes back unchanged.
std::string SafeIdentifier(std::string_view name);

// The leading decimal number of a text, rounded half to even; 0 when there is none.
int32_t LeadingNumber(const std::string& text);

}  // namespace qd::basSqlLiterals
