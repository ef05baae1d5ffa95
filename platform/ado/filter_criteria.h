// ADO Filter criteria strings: "Name = 'Smith' AND (Age >= 30 OR Hired < #2001-01-01#)".
// Parsed once into a tree; the recordset evaluates the tree against each row.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qd::ado {

enum class CompareOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like };

struct FilterLiteral {
  enum class Kind { String, Number, Date, Null } kind = Kind::String;
  std::string text;  // the string, the number's text or the date's text between the #s
  double number = 0;
};

struct FilterNode {
  enum class Kind { And, Or, Compare } kind = Kind::Compare;
  // And / Or
  std::unique_ptr<FilterNode> left, right;
  // Compare
  std::string field;
  CompareOp op = CompareOp::Equal;
  FilterLiteral value;
};

// Throws std::invalid_argument with a short reason when the text is not valid criteria.
std::unique_ptr<FilterNode> parseFilterCriteria(const std::string& text);

// LIKE of ADO filters: '*' and '%' match any run of characters, '_' and '?' are literal;
// comparison without regard to case.
bool matchesLikePattern(const std::string& value, const std::string& pattern);

}  // namespace qd::ado
