// Turns VBScript source text into tokens: names, keywords, literals, operators and
// statement ends (a line end or ':'). Comments and line continuations disappear here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qd::vbs {

enum class Tok : uint8_t {
  End,      // end of the source
  Newline,  // end of a statement: a line end or ':'
  Name,     // identifier or keyword (see Token::kw)
  Integer,  // whole number literal (decimal, &H, &O)
  Float,    // number with a fraction or exponent
  String,   // "text" with "" already undoubled
  Date,     // #date#, text between the hashes
  Plus,
  Minus,
  Star,
  Slash,
  Backslash,
  Caret,
  Amp,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  LParen,
  RParen,
  Comma,
  Dot,
};

// Reserved words. Soft ones (marked in keyword.cpp) may still be used as names.
enum class Kw : uint8_t {
  None,
  And,
  ByRef,
  ByVal,
  Call,
  Case,
  Class,
  Const,
  Default,
  Dim,
  Do,
  Each,
  Else,
  ElseIf,
  Empty,
  End,
  Eqv,
  Erase,
  Error,
  Exit,
  Explicit,
  False,
  For,
  Function,
  Get,
  GoTo,
  If,
  Imp,
  In,
  Is,
  Let,
  Loop,
  Me,
  Mod,
  New,
  Next,
  Not,
  Nothing,
  Null,
  On,
  Option,
  Or,
  Preserve,
  Private,
  Property,
  Public,
  ReDim,
  Resume,
  Select,
  Set,
  Step,
  Stop,
  Sub,
  Then,
  To,
  True,
  Until,
  Wend,
  While,
  With,
  Xor,
};

struct Token {
  Tok kind = Tok::End;
  Kw kw = Kw::None;
  bool spaceBefore = false;  // whitespace precedes it (tells `a (b)` from `a(b)`)
  bool colon = false;        // a Newline that came from ':' (single-line If goes on)
  int line = 1;              // 1-based
  int col = 1;               // 1-based, in characters
  std::string text;          // name as written, string contents, date text, number text
  int64_t integer = 0;       // value of an Integer token
  bool forceLong = false;    // &H..& suffix
  bool hexOrOctal = false;   // 16-bit wrap of &H8000..&HFFFF
  double number = 0;         // value of a Float token
};

bool isSoftKeyword(Kw kw);
Kw keywordOf(std::string_view name);

// Hands out the tokens of a source one at a time, so that a parser holds only the few
// it is looking at, however long the script. Blank lines and runs of statement ends
// come out as one Newline; the last token is End, repeated on every later call.
class Lexer {
 public:
  explicit Lexer(std::string_view source);

  // Throws SyntaxError (errors.h) for an invalid character or an unterminated string.
  Token next();

 private:
  Token emit(Token t);
  Tok lastKind() const { return pendingNewline_ ? Tok::Newline : last_; }
  int col() const { return static_cast<int>(charsSinceLineStart_) + 1; }
  void step();
  void newLine();
  bool skipBlanks();
  void advanceNewline(char c);
  void skipToLineEnd();
  bool atStatementStart() const;
  bool afterOperand() const;
  void lexName(Token& t);
  void lexNumber(Token& t);
  bool startsRadix() const;
  void lexRadix(Token& t);
  void lexString(Token& t);
  void lexDate(Token& t);
  void lexOperator(Token& t);

  std::string_view src_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t charsSinceLineStart_ = 0;
  Tok last_ = Tok::End;          // kind of the last token handed out (End: none yet)
  bool pendingNewline_ = false;  // a statement end waits for what follows (runs merge)
  Token newline_;
  bool queued_ = false;  // the token after pending newline_, handed out next
  Token queuedToken_;
};

// All tokens of a source at once (tests and tools; the parser reads a Lexer).
std::vector<Token> tokenize(std::string_view source);

}  // namespace qd::vbs
