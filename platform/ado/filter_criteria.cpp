/*
 * Recursive-descent parser for filter criteria. parseOr handles OR over parseAnd, which handles
 * AND over parsePrimary, so AND binds tighter than OR and both group to the left. A primary is
 * either a parenthesised expression or one comparison of field, operator and literal. The Parser
 * keeps a reference to the text and one position that every helper advances, and errors report
 * that position one-based. likeFolded matches LIKE patterns on case-folded text.
 */
#include "platform/ado/filter_criteria.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "base/text.h"
#include "base/text_compare.h"

namespace qd::ado {

namespace {

class Parser {
 public:
  // Keeps only a reference, so the text must outlive the Parser; parseFilterCriteria's temporary
  // meets this.
  explicit Parser(const std::string& text) : s_(text) {}

  // The whole text must be consumed: "A = 1 B" fails with "unexpected text" at B.
  std::unique_ptr<FilterNode> parse() {
    auto node = parseOr();
    skipBlanks();
    if (pos_ != s_.size()) error("unexpected text");
    return node;
  }

 private:
  [[noreturn]] void error(const std::string& what) {
    throw std::invalid_argument("Filter criteria: " + what + " at position " + std::to_string(pos_ + 1));
  }

  void skipBlanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }

  // Matches a keyword followed by something that cannot continue a word.
  bool keyword(const char* word) {
    // Compares the uppercased input with the word, so callers pass uppercase words. "ORDER" is not
    // read as OR, because 'D' continues the word. Blanks are skipped even when nothing matches,
    // but the word is consumed only on a match.
    skipBlanks();
    size_t n = std::char_traits<char>::length(word);
    if (pos_ + n > s_.size()) return false;
    for (size_t i = 0; i < n; ++i)
      if (AsciiUpper(s_[pos_ + i]) != word[i]) return false;
    if (pos_ + n < s_.size()) {
      char c = s_[pos_ + n];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') return false;
    }
    pos_ += n;
    return true;
  }

  std::unique_ptr<FilterNode> combine(FilterNode::Kind kind, std::unique_ptr<FilterNode> l,
                                      std::unique_ptr<FilterNode> r) {
    auto node = std::make_unique<FilterNode>();
    node->kind = kind;
    node->left = std::move(l);
    node->right = std::move(r);
    return node;
  }

  // "a OR b OR c" builds Or(Or(a, b), c).
  std::unique_ptr<FilterNode> parseOr() {
    auto left = parseAnd();
    while (keyword("OR")) left = combine(FilterNode::Kind::Or, std::move(left), parseAnd());
    return left;
  }

  std::unique_ptr<FilterNode> parseAnd() {
    auto left = parsePrimary();
    while (keyword("AND")) left = combine(FilterNode::Kind::And, std::move(left), parsePrimary());
    return left;
  }

  std::unique_ptr<FilterNode> parsePrimary() {
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == '(') {
      ++pos_;
      auto inner = parseOr();
      skipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != ')') error("missing )");
      ++pos_;
      return inner;
    }
    auto node = std::make_unique<FilterNode>();
    node->field = parseFieldName();
    node->op = parseOperator();
    node->value = parseLiteral();
    // LIKE accepts only a quoted pattern; a number, date or NULL after LIKE is an error.
    if (node->op == CompareOp::Like && node->value.kind != FilterLiteral::Kind::String)
      error("LIKE needs a quoted pattern");
    return node;
  }

  // A bracketed name takes everything up to the first ']', with no escape, so it may hold blanks.
  // A bare name allows letters, digits, '_', '.' and any byte of 0x80 or above, such as UTF-8
  // text.
  std::string parseFieldName() {
    skipBlanks();
    if (pos_ >= s_.size()) error("field name expected");
    if (s_[pos_] == '[') {
      size_t close = s_.find(']', pos_);
      if (close == std::string::npos) error("missing ]");
      std::string name = s_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return name;
    }
    size_t start = pos_;
    while (pos_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (std::isalnum(c) || c == '_' || c == '.' || c >= 0x80) {
        ++pos_;
      } else {
        break;
      }
    }
    if (pos_ == start) error("field name expected");
    return s_.substr(start, pos_ - start);
  }

  // Two-character operators are tested before one-character ones, so "<=" is not read as '<'
  // followed by '='.
  CompareOp parseOperator() {
    skipBlanks();
    auto at = [&](const char* op) { return s_.compare(pos_, std::char_traits<char>::length(op), op) == 0; };
    if (at("<=")) {
      pos_ += 2;
      return CompareOp::LessEqual;
    }
    if (at(">=")) {
      pos_ += 2;
      return CompareOp::GreaterEqual;
    }
    if (at("<>")) {
      pos_ += 2;
      return CompareOp::NotEqual;
    }
    if (at("<")) {
      pos_ += 1;
      return CompareOp::Less;
    }
    if (at(">")) {
      pos_ += 1;
      return CompareOp::Greater;
    }
    if (at("=")) {
      pos_ += 1;
      return CompareOp::Equal;
    }
    if (keyword("LIKE")) return CompareOp::Like;
    error("comparison operator expected");
  }

  // Starts on the opening quote. A doubled quote inside stands for one, so 'O''Brien' gives
  // O'Brien.
  std::string quoted(char quote) {
    ++pos_;
    std::string out;
    while (pos_ < s_.size()) {
      if (s_[pos_] == quote) {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == quote) {
          out += quote;
          pos_ += 2;
          continue;
        }
        ++pos_;
        return out;
      }
      out += s_[pos_++];
    }
    error("unterminated quoted value");
  }

  // Tries, in order, a quoted string, a #date# (its text is kept unparsed), the NULL keyword and
  // then strtod. strtod reads as far as it can, so "12abc" takes 12 and leaves "abc", which parse
  // later rejects.
  FilterLiteral parseLiteral() {
    skipBlanks();
    if (pos_ >= s_.size()) error("value expected");
    FilterLiteral lit;
    char c = s_[pos_];
    if (c == '\'' || c == '"') {
      lit.kind = FilterLiteral::Kind::String;
      lit.text = quoted(c);
      return lit;
    }
    if (c == '#') {
      size_t close = s_.find('#', pos_ + 1);
      if (close == std::string::npos) error("missing closing #");
      lit.kind = FilterLiteral::Kind::Date;
      lit.text = s_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return lit;
    }
    if (keyword("NULL")) {
      lit.kind = FilterLiteral::Kind::Null;
      return lit;
    }
    const char* begin = s_.c_str() + pos_;
    char* end = nullptr;
    double d = std::strtod(begin, &end);
    if (end == begin) error("value expected");
    lit.kind = FilterLiteral::Kind::Number;
    lit.text.assign(begin, static_cast<size_t>(end - begin));
    lit.number = d;
    pos_ += static_cast<size_t>(end - begin);
    return lit;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

// Greedy matching of '*' with backtracking to the last star; both texts are case-folded.
bool likeFolded(const std::string& v, const std::string& p) {
  // Tracing "abbc" against "a*c": 'a' matches, the star records pi 1 and vi 1, 'c' fails against
  // both 'b's, and each failure moves vi one step past the last start. 'c' then matches, pi
  // reaches 3 and the result is true. Stars left at the end of the pattern are skipped, so "ab*"
  // matches "ab".
  size_t vi = 0, pi = 0, starP = std::string::npos, starV = 0;
  while (vi < v.size()) {
    if (pi < p.size() && (p[pi] == '*' || p[pi] == '%')) {
      starP = pi++;
      starV = vi;
    } else if (pi < p.size() && p[pi] == v[vi]) {
      ++pi;
      ++vi;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      vi = ++starV;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == '*' || p[pi] == '%')) ++pi;
  return pi == p.size();
}

}  // namespace

std::unique_ptr<FilterNode> parseFilterCriteria(const std::string& text) { return Parser(text).parse(); }

// Both sides are folded with FoldCase before matching, which makes the comparison ignore case.
bool matchesLikePattern(const std::string& value, const std::string& pattern) {
  return likeFolded(FoldCase(value), FoldCase(pattern));
}

}  // namespace qd::ado
