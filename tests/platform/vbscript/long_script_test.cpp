// Long scripts: the lexer hands out tokens one at a time and the parser holds only those
// of the statement it is parsing, so token memory does not grow with the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vbscript/lexer.h"
#include "platform/vbscript/parser.h"
#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

using testing::run;

// One letter per token: n name, k keyword, i integer, f float, s string, ; statement end
// from a line end, : statement end from a colon only, $ end; operators as written.
std::string shape(std::string_view source) {
  std::string out;
  for (const Token& t : tokenize(source)) {
    switch (t.kind) {
      case Tok::End: out += '$'; break;
      case Tok::Newline: out += t.colon ? ':' : ';'; break;
      case Tok::Name: out += t.kw == Kw::None ? 'n' : 'k'; break;
      case Tok::Integer: out += 'i'; break;
      case Tok::Float: out += 'f'; break;
      case Tok::String: out += 's'; break;
      case Tok::Eq: out += '='; break;
      case Tok::Plus: out += '+'; break;
      case Tok::Dot: out += '.'; break;
      case Tok::LParen: out += '('; break;
      case Tok::RParen: out += ')'; break;
      default: out += '?'; break;
    }
  }
  return out;
}

struct ShapeCase {
  const char* source;
  const char* tokens;
};

TEST(Lexer, StatementEndsMergeAndTheStreamEndsOnce) {
  const ShapeCase cases[] = {
      {"", ";$"},
      {"\n\n  \n", ";$"},
      {"x = 1", "n=i;$"},
      {"\n\nx = 1\n\n\ny = 2\n\n", "n=i;n=i;$"},
      {": : x = 1 :", "n=i:$"},    // leading ends dropped, the last one from a colon
      {"x = 1 :\n y", "n=i;n;$"},  // a colon then a line end: not a colon any more
      {"x = 1 : : y", "n=i:n;$"},  // colons only: still a colon
      {"rem note\nx = 1 ' note\n", "n=i;$"},
      {"x = a.b .5", "n=n.n.i;$"},  // after a name '.' is a member access
      {"x = .5 + (1).y", "n=f+(i).n;$"},
      {"If x.If Then", "kn.nk;$"},  // after a dot a keyword is a name
      {"x = 1 _\n  + 2", "n=i+i;$"},
      {"x = \"a\"\"b\" : y", "n=s:n;$"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(c.source), c.tokens) << c.source;

  Lexer lexer("x\n");
  EXPECT_EQ(lexer.next().kind, Tok::Name);
  EXPECT_EQ(lexer.next().kind, Tok::Newline);
  for (int i = 0; i < 3; ++i) {
    Token end = lexer.next();
    EXPECT_EQ(end.kind, Tok::End);
    EXPECT_EQ(end.line, 2);
  }
}

// 200,000 lines of implicit globals, updates, declarations, blocks and a procedure.
std::string longScript(int lines) {
  std::string s;
  s.reserve(static_cast<size_t>(lines) * 24);
  s += "Dim total\nSub Bump(n)\n  total = total + n\nEnd Sub\n";
  for (int i = 0; i * 4 < lines; ++i) {
    std::string n = std::to_string(i);
    s += "v" + n + " = " + n + "\n";
    s += "Dim d" + n + " : d" + n + " = v" + n + " * 2\n";
    s += "If d" + n + " Mod 3 = 0 Then Bump (1) Else x = x + 1\n";
    s += "Bump d" + n + " - v" + n + "\n";
  }
  s += "Out.Print x, total, v199, d49999\n";
  return s;
}

TEST(LongScript, ParsesWithAFewTokensHeldAndRuns) {
  const int kLines = 200000;
  std::string source = longScript(kLines);
  ParseStats stats;
  Unit unit = parseProgram(source, &stats);
  // Dim total, five statements per four lines (Dim d : d = ...), the Print.
  EXPECT_EQ(unit.code.size(), 1u + 5u * (kLines / 4) + 1u);
  EXPECT_GT(stats.mostTokensHeld, 0u);
  EXPECT_LT(stats.mostTokensHeld, 40u);

  // Every third i has d = 2i divisible by 3: Bump (1) there, x = x + 1 elsewhere; every
  // line also bumps by d - v = i.
  long long third = 0, others = 0, sum = 0;
  for (int i = 0; i < kLines / 4; ++i) {
    (2 * i % 3 == 0 ? third : others) += 1;
    sum += i;
  }
  EXPECT_EQ(run(source), std::to_string(others) + " " + std::to_string(third + sum) + " 199 99998\n");
}

}  // namespace
}  // namespace qd::vbs
