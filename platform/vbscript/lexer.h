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

// Throws SyntaxError (errors.h) for an invalid character or an unterminated string.
std::vector<Token> tokenize(std::string_view source);

}  // namespace qd::vbs
