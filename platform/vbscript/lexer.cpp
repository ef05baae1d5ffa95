/*
 * Converts VBScript source into tokens, handed out one per next() call. next() skips blanks and
 * line continuations, then picks a lexing routine from the first character: lexName, lexNumber,
 * lexRadix, lexString, lexDate or lexOperator. Each of these advances pos_ through step(), which
 * counts columns in characters rather than bytes. A statement end is not returned at once but held
 * in newline_, so a run of line ends and colons merges into one Newline. emit() then hands out
 * that Newline first and queues the real token for the next call; last_ and pendingNewline_ tell
 * the routines what came before.
 */
#include "platform/vbscript/lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "base/text_compare.h"
#include "platform/vbscript/errors.h"

namespace qd::vbs {
namespace {

// Pairs a lower-case spelling with its Kw; keywordOf compares a lowered name against each entry in
// turn.
struct KeywordEntry {
  const char* name;
  Kw kw;
};

// Every spelling is 2 to 8 characters long, which matches the length window keywordOf checks
// before lowering a name into its 9-byte buffer.
constexpr KeywordEntry kKeywords[] = {
    {"and", Kw::And},
    {"byref", Kw::ByRef},
    {"byval", Kw::ByVal},
    {"call", Kw::Call},
    {"case", Kw::Case},
    {"class", Kw::Class},
    {"const", Kw::Const},
    {"default", Kw::Default},
    {"dim", Kw::Dim},
    {"do", Kw::Do},
    {"each", Kw::Each},
    {"else", Kw::Else},
    {"elseif", Kw::ElseIf},
    {"empty", Kw::Empty},
    {"end", Kw::End},
    {"eqv", Kw::Eqv},
    {"erase", Kw::Erase},
    {"error", Kw::Error},
    {"exit", Kw::Exit},
    {"explicit", Kw::Explicit},
    {"false", Kw::False},
    {"for", Kw::For},
    {"function", Kw::Function},
    {"get", Kw::Get},
    {"goto", Kw::GoTo},
    {"if", Kw::If},
    {"imp", Kw::Imp},
    {"in", Kw::In},
    {"is", Kw::Is},
    {"let", Kw::Let},
    {"loop", Kw::Loop},
    {"me", Kw::Me},
    {"mod", Kw::Mod},
    {"new", Kw::New},
    {"next", Kw::Next},
    {"not", Kw::Not},
    {"nothing", Kw::Nothing},
    {"null", Kw::Null},
    {"on", Kw::On},
    {"option", Kw::Option},
    {"or", Kw::Or},
    {"preserve", Kw::Preserve},
    {"private", Kw::Private},
    {"property", Kw::Property},
    {"public", Kw::Public},
    {"redim", Kw::ReDim},
    {"resume", Kw::Resume},
    {"select", Kw::Select},
    {"set", Kw::Set},
    {"step", Kw::Step},
    {"stop", Kw::Stop},
    {"sub", Kw::Sub},
    {"then", Kw::Then},
    {"to", Kw::To},
    {"true", Kw::True},
    {"until", Kw::Until},
    {"wend", Kw::Wend},
    {"while", Kw::While},
    {"with", Kw::With},
    {"xor", Kw::Xor},
};

// Bytes 0x80 and above count as name characters, so UTF-8 encoded letters pass through as parts of
// a name without being decoded.
bool isNameStart(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool isNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

}  // namespace

// The lexer keeps a view into source rather than a copy, so the caller's text must stay alive for
// as long as next() is called.
Lexer::Lexer(std::string_view source) : src_(source) {
  // A UTF-8 byte order mark is not part of the script.
  if (src_.size() >= 3 && static_cast<unsigned char>(src_[0]) == 0xEF && static_cast<unsigned char>(src_[1]) == 0xBB &&
      static_cast<unsigned char>(src_[2]) == 0xBF)
    src_.remove_prefix(3);
}

Token Lexer::next() {
  // A token that emit() deferred behind a pending Newline is returned before any more source is
  // read.
  if (queued_) {
    queued_ = false;
    return std::move(queuedToken_);
  }
  while (true) {
    bool space = skipBlanks();
    if (pos_ >= src_.size()) break;
    char c = src_[pos_];
    Token t;
    t.line = line_;
    t.col = col();
    t.spaceBefore = space;
    // ':' separates statements like a line end; both become a Newline token, with colon telling
    // them apart.
    if (c == '\n' || c == '\r' || c == ':') {
      advanceNewline(c);
      t.colon = c == ':';
      t.kind = Tok::Newline;
      // Leading blank lines, comment lines and colons produce no Newline at all.
      if (last_ == Tok::End && !pendingNewline_) continue;  // nothing before it
      // Later ends merge into the waiting one. If any of them is a real line end, the merged
      // Newline loses its colon flag, so "a : <line end>" yields one Newline with colon false and
      // a single-line If stops there.
      if (pendingNewline_) {
        if (!t.colon) newline_.colon = false;
        continue;
      }
      // This is the first end of a run; it stays stored until a real token or the end of the
      // source shows up.
      newline_ = std::move(t);
      pendingNewline_ = true;
      continue;
    }
    if (c == '\'') {
      skipToLineEnd();
      continue;
    }
    if (isNameStart(static_cast<unsigned char>(c)) || c == '[') {
      lexName(t);
      // "Rem" is a comment only where a statement starts, and a pending Newline counts as a
      // statement start; elsewhere, as in x = rem, it is an ordinary name.
      if (t.kw == Kw::None && EqualsNoCase(t.text, "rem") && atStatementStart()) {
        skipToLineEnd();
        continue;
      }
      return emit(std::move(t));
    }
    // A '.' starts a number such as .5 only when it does not follow a name or ')'; after those,
    // the dot stays member access.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && pos_ + 1 < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_ + 1])) &&
         !afterOperand())) {
      lexNumber(t);
      return emit(std::move(t));
    }
    // startsRadix accepts only a valid digit after &, &H or &O; otherwise '&' falls through to
    // lexOperator as concatenation.
    if (c == '&' && startsRadix()) {
      lexRadix(t);
      return emit(std::move(t));
    }
    if (c == '"') {
      lexString(t);
      return emit(std::move(t));
    }
    if (c == '#') {
      lexDate(t);
      return emit(std::move(t));
    }
    lexOperator(t);
    return emit(std::move(t));
  }
  // The source ends with a statement end (the one that waited, or a new one), then End.
  if (pendingNewline_) {
    // A waiting Newline comes out first at the end of the source; the next call reaches the code
    // below and returns End, because last_ is now Newline.
    pendingNewline_ = false;
    last_ = Tok::Newline;
    return std::move(newline_);
  }
  Token end;
  end.line = line_;
  end.col = col();
  // If the source ends right after a token, a Newline is made here so that the last statement is
  // still terminated. last_ becomes Newline, so each later call returns End, the default kind. An
  // empty source also gets this one Newline before End.
  if (last_ != Tok::Newline) {
    end.kind = Tok::Newline;
    last_ = Tok::Newline;
  }
  return end;
}

// Hands out t, or first the statement end that waited before it.
Token Lexer::emit(Token t) {
  // last_ is set even when t is queued; lastKind() keeps reporting Newline until pendingNewline_
  // is cleared just below.
  last_ = t.kind;
  if (!pendingNewline_) return t;
  // The waiting Newline is returned now and t on the next call, which keeps the tokens in source
  // order.
  pendingNewline_ = false;
  queuedToken_ = std::move(t);
  queued_ = true;
  return std::move(newline_);
}

// A UTF-8 continuation byte (10xxxxxx) does not advance the column, so a two-byte "é" moves the
// column by one.
void Lexer::step() {
  unsigned char c = static_cast<unsigned char>(src_[pos_]);
  if ((c & 0xC0) != 0x80) ++charsSinceLineStart_;
  ++pos_;
}

void Lexer::newLine() {
  ++line_;
  charsSinceLineStart_ = 0;
}

// Skips blanks and line continuations; returns whether anything was skipped.
bool Lexer::skipBlanks() {
  bool any = false;
  while (pos_ < src_.size()) {
    char c = src_[pos_];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
      step();
      any = true;
      continue;
    }
    // '_' is a continuation only when it is followed by optional spaces or tabs and then a line
    // end, and when it does not touch a preceding name character.
    if (c == '_') {
      // Continuation: "_" then blanks then the line end.
      size_t p = pos_ + 1;
      while (p < src_.size() && (src_[p] == ' ' || src_[p] == '\t')) ++p;
      if (p < src_.size() && (src_[p] == '\n' || src_[p] == '\r') &&
          (pos_ == 0 || !isNameChar(static_cast<unsigned char>(src_[pos_ - 1])) || src_[pos_ - 1] == ' ')) {
        pos_ = p;
        // A CR LF pair counts as one line end.
        if (src_[pos_] == '\r' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        // The line end is consumed here and produces no Newline token, so the statement carries on
        // onto the next line.
        newLine();
        any = true;
        continue;
      }
    }
    break;
  }
  return any;
}

// A ':' stays on the same line and adds one column; a CR LF pair is one line end.
void Lexer::advanceNewline(char c) {
  ++pos_;
  if (c == ':') {
    ++charsSinceLineStart_;
    return;
  }
  if (c == '\r' && pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
  newLine();
}

void Lexer::skipToLineEnd() {
  while (pos_ < src_.size() && src_[pos_] != '\n' && src_[pos_] != '\r') step();
}

// Because lastKind() reports a pending Newline as the previous token, this holds right after a
// line end even though that Newline has not been handed out yet.
bool Lexer::atStatementStart() const { return lastKind() == Tok::End || lastKind() == Tok::Newline; }

// True when the previous token ends an operand, so '.' is member access.
bool Lexer::afterOperand() const { return lastKind() == Tok::Name || lastKind() == Tok::RParen; }

void Lexer::lexName(Token& t) {
  t.kind = Tok::Name;
  // A bracketed name such as [my var] takes every character up to ']' on the same line, spaces
  // included; a missing ']' throws error 1007 at the position of the '['.
  if (src_[pos_] == '[') {
    step();
    size_t start = pos_;
    while (pos_ < src_.size() && src_[pos_] != ']' && src_[pos_] != '\n' && src_[pos_] != '\r') step();
    if (pos_ >= src_.size() || src_[pos_] != ']') throw SyntaxError(1007, t.line, t.col);
    t.text.assign(src_.substr(start, pos_ - start));
    step();
    return;  // a bracketed name is never a keyword
  }
  size_t start = pos_;
  while (pos_ < src_.size() && isNameChar(static_cast<unsigned char>(src_[pos_]))) step();
  t.text.assign(src_.substr(start, pos_ - start));
  // After a dot a keyword spelling is a member name, so obj.End and obj.Select lex as plain names.
  bool afterDot = lastKind() == Tok::Dot;
  t.kw = afterDot ? Kw::None : keywordOf(t.text);
}

// Reads digits, then an optional fraction. An exponent is taken only when digits follow the e and
// its optional sign: "2e+3" is Float 2000, while in "2e" the e is left unread.
void Lexer::lexNumber(Token& t) {
  size_t start = pos_;
  bool isFloat = false;
  while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) step();
  if (pos_ < src_.size() && src_[pos_] == '.') {
    isFloat = true;
    step();
    while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) step();
  }
  if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
    size_t p = pos_ + 1;
    if (p < src_.size() && (src_[p] == '+' || src_[p] == '-')) ++p;
    if (p < src_.size() && std::isdigit(static_cast<unsigned char>(src_[p]))) {
      isFloat = true;
      while (pos_ < p) step();
      while (pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_]))) step();
    }
  }
  std::string text(src_.substr(start, pos_ - start));
  // A letter right after the number, as in 12abc or 2e, throws kExpectedEndOfStatement instead of
  // lexing a number followed by a name.
  if (pos_ < src_.size() && isNameStart(static_cast<unsigned char>(src_[pos_])))
    throw SyntaxError(kExpectedEndOfStatement, line_, col());
  t.text = text;
  // Up to 18 decimal digits always fit in int64, so longer whole numbers go through strtod:
  // 1234567890123456789 (19 digits) becomes a Float.
  if (!isFloat && text.size() <= 18) {
    t.kind = Tok::Integer;
    t.integer = std::strtoll(text.c_str(), nullptr, 10);
    return;
  }
  t.kind = Tok::Float;
  t.number = std::strtod(text.c_str(), nullptr);
  // A value too large for a double, such as 1e999, parses as infinity and is rejected.
  if (!std::isfinite(t.number)) throw SyntaxError(kInvalidNumber, t.line, t.col);
}

// &H1F, &O17 or &17; "&hi" is the operator & and the name hi.
bool Lexer::startsRadix() const {
  // A digit straight after '&' means octal without a letter. "&8" is accepted here and then
  // rejected in lexRadix, because 8 is not an octal digit.
  if (pos_ + 1 >= src_.size()) return false;
  char c = src_[pos_ + 1];
  if (std::isdigit(static_cast<unsigned char>(c))) return true;
  char d = pos_ + 2 < src_.size() ? src_[pos_ + 2] : '\0';
  if (c == 'h' || c == 'H') return std::isxdigit(static_cast<unsigned char>(d));
  if (c == 'o' || c == 'O') return d >= '0' && d <= '7';
  return false;
}

void Lexer::lexRadix(Token& t) {
  step();  // '&'
  // Without H or O the base stays 8, so &17 is 15.
  int base = 8;
  char c = src_[pos_];
  if (c == 'h' || c == 'H') {
    base = 16;
    step();
  } else if (c == 'o' || c == 'O') {
    step();
  }
  uint64_t value = 0;
  size_t digits = 0;
  while (pos_ < src_.size()) {
    char d = src_[pos_];
    int v;
    if (d >= '0' && d <= '9') v = d - '0';
    else if (base == 16 && d >= 'a' && d <= 'f') v = d - 'a' + 10;
    else if (base == 16 && d >= 'A' && d <= 'F') v = d - 'A' + 10;
    else break;
    if (v >= base) throw SyntaxError(kSyntaxError, line_, col());
    value = value * base + v;
    // The check runs after each digit, so a value wider than 32 bits is rejected as soon as it
    // appears.
    if (value > 0xFFFFFFFFull) throw SyntaxError(kInvalidNumber, t.line, t.col);
    ++digits;
    step();
  }
  if (digits == 0) throw SyntaxError(kSyntaxError, t.line, t.col);
  // A trailing '&' sets forceLong and is consumed as part of the literal, not as an operator.
  if (pos_ < src_.size() && src_[pos_] == '&') {
    t.forceLong = true;
    step();
  }
  t.kind = Tok::Integer;
  t.hexOrOctal = true;
  // &H8000 is Integer -32768 and &HFFFFFFFF is Long -1: the literal is a bit pattern.
  if (!t.forceLong && value <= 0xFFFF) {
    // Example: &H8000 is 32768, which fits in 16 bits and becomes -32768. &HFFFF becomes -1.
    // &H10000 stays 65536 as a Long. &HFFFFFFFF becomes Long -1. &HFFFF& is forced to 32 bits and
    // stays 65535.
    t.integer = static_cast<int16_t>(static_cast<uint16_t>(value));
    if (value <= 0x7FFF) t.integer = static_cast<int64_t>(value);
  } else {
    t.integer = static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  t.text.assign(src_.substr(0, 0));
}

// A doubled quote inside the string stands for one quote: "say ""hi""" yields say "hi". A line end
// or the end of the source before the closing quote throws kUnterminatedString at the opening
// quote.
void Lexer::lexString(Token& t) {
  t.kind = Tok::String;
  step();
  std::string out;
  while (true) {
    if (pos_ >= src_.size() || src_[pos_] == '\n' || src_[pos_] == '\r')
      throw SyntaxError(kUnterminatedString, t.line, t.col);
    char c = src_[pos_];
    if (c == '"') {
      if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '"') {
        out.push_back('"');
        step();
        step();
        continue;
      }
      step();
      break;
    }
    out.push_back(c);
    step();
  }
  t.text = std::move(out);
}

// Only the raw text between the hashes is kept; the parser turns it into a date value. A missing
// closing '#' on the same line is a syntax error.
void Lexer::lexDate(Token& t) {
  t.kind = Tok::Date;
  step();
  size_t start = pos_;
  while (pos_ < src_.size() && src_[pos_] != '#' && src_[pos_] != '\n' && src_[pos_] != '\r') step();
  if (pos_ >= src_.size() || src_[pos_] != '#') throw SyntaxError(kSyntaxError, t.line, t.col);
  t.text.assign(src_.substr(start, pos_ - start));
  step();
}

// Reads one- or two-character operators, looking one character ahead in n; any other character
// throws kInvalidCharacter.
void Lexer::lexOperator(Token& t) {
  char c = src_[pos_];
  char n = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
  Tok k;
  int len = 1;
  switch (c) {
    case '+': k = Tok::Plus; break;
    case '-': k = Tok::Minus; break;
    case '*': k = Tok::Star; break;
    case '/': k = Tok::Slash; break;
    case '\\': k = Tok::Backslash; break;
    case '^': k = Tok::Caret; break;
    case '&': k = Tok::Amp; break;
    case '=':
      // => and =< are spellings of >= and <=.
      if (n == '>') {
        k = Tok::Ge;
        len = 2;
      } else if (n == '<') {
        k = Tok::Le;
        len = 2;
      } else k = Tok::Eq;
      break;
    case '(': k = Tok::LParen; break;
    case ')': k = Tok::RParen; break;
    case ',': k = Tok::Comma; break;
    case '.': k = Tok::Dot; break;
    case '<':
      if (n == '>') {
        k = Tok::Ne;
        len = 2;
      } else if (n == '=') {
        k = Tok::Le;
        len = 2;
      } else k = Tok::Lt;
      break;
    case '>':
      if (n == '=') {
        k = Tok::Ge;
        len = 2;
      } else if (n == '<') {  // >< is a spelling of <>
        k = Tok::Ne;
        len = 2;
      } else k = Tok::Gt;
      break;
    default: throw SyntaxError(kInvalidCharacter, t.line, t.col);
  }
  t.kind = k;
  for (int i = 0; i < len; ++i) step();
}

// The parser accepts these keywords wherever a name is expected (isNameTok); every other Kw except
// None is rejected as a name.
bool isSoftKeyword(Kw kw) {
  switch (kw) {
    case Kw::Default:
    case Kw::Error:
    case Kw::Explicit:
    case Kw::Get:
    case Kw::Preserve:
    case Kw::Property:
    case Kw::Step:
    case Kw::Resume: return true;
    default: return false;
  }
}

// The match ignores ASCII case. Names shorter than 2 or longer than 8 characters cannot be
// keywords, which also keeps the lowered copy inside the 9-byte buffer.
Kw keywordOf(std::string_view name) {
  if (name.size() < 2 || name.size() > 8) return Kw::None;
  char lower[9];
  for (size_t i = 0; i < name.size(); ++i) lower[i] = AsciiLower(name[i]);
  std::string_view l(lower, name.size());
  for (const auto& k : kKeywords)
    if (l == k.name) return k.kw;
  return Kw::None;
}

// The vector ends with the first End token; the Lexer puts a Newline before it.
std::vector<Token> tokenize(std::string_view source) {
  Lexer lexer(source);
  std::vector<Token> tokens;
  do tokens.push_back(lexer.next());
  while (tokens.back().kind != Tok::End);
  return tokens;
}

}  // namespace qd::vbs
