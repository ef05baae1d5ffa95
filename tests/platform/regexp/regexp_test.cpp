/*
 * Tests RegExp's Execute, Test and Replace, the match and sub-match collections they return,
 * syntax errors, and late-bound use through the object interface. Most cases are table-driven.
 * Configure sets the pattern and all three flags, ExecuteAll flattens the matches into value,
 * index and length triples, and parameterized suites compare these with expected lists. Indexes
 * and lengths count characters, not UTF-8 bytes. Setting a pattern does not compile it: a method
 * that uses the pattern compiles it, and a change of pattern or flag must take effect on the next
 * use.
 */
#include "platform/regexp/regexp.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/automation/create_object.h"
#include "platform/automation/error.h"
#include "tests/support/error_number.h"

using qd::RegExp;
using qd::Variant;
using qd::testing::ErrorNumberOf;

namespace {

struct Options {
  bool global = true;
  bool ignoreCase = false;
  bool multiline = false;
};

// Sets every option on each call, so a reused RegExp carries no flag over from an earlier setup,
// and returns the same object so Execute, Test or Replace can be chained.
RegExp& Configure(RegExp& re, const std::string& pattern, Options o) {
  re.Pattern(pattern);
  re.Global(o.global);
  re.IgnoreCase(o.ignoreCase);
  re.Multiline(o.multiline);
  return re;
}

struct Found {
  std::string value;
  int32_t firstIndex;
  int32_t length;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "{\"" << f.value << "\" @" << f.firstIndex << " len " << f.length << "}";
}

// Uses a local RegExp for one Execute and copies every match into a plain Found, so a whole case
// compares as one vector.
std::vector<Found> ExecuteAll(const std::string& pattern, Options o, const std::string& text) {
  RegExp re;
  std::vector<Found> out;
  const qd::Ref<qd::MatchCollection> matches = Configure(re, pattern, o).Execute(text);
  for (const auto& m : *matches) out.push_back({m->Value(), m->FirstIndex(), m->Length()});
  return out;
}

}  // namespace

// --- Execute --------------------------------------------------------------------

struct ExecuteCase {
  const char* name;
  std::string pattern;
  Options options;
  std::string text;
  std::vector<Found> expected;
};

class Execute : public testing::TestWithParam<ExecuteCase> {};

TEST_P(Execute, FindsMatchesWithCharacterPositions) {
  const ExecuteCase& c = GetParam();
  EXPECT_EQ(ExecuteAll(c.pattern, c.options, c.text), c.expected);
}

const Options kFirst{false, false, false};
const Options kAll{true, false, false};
const Options kAllNoCase{true, true, false};
const Options kAllLines{true, false, true};

// The cases pin down the dialect. \w and \b count only ASCII letters, so größe splits into gr and
// e. Dot stops at line feed but not at carriage return. Without Multiline, $ matches only at the
// very end. An empty match steps one character, giving 0, 2 and 3 around the x at 1 in axb. In aéé
// bé the lone é is at index 5, though it begins at byte 7.
INSTANTIATE_TEST_SUITE_P(
    Table, Execute,
    testing::Values(
        ExecuteCase{"GlobalFindsAll", R"(\d+)", kAll, "a1 22 333", {{"1", 1, 1}, {"22", 3, 2}, {"333", 6, 3}}},
        ExecuteCase{"NonGlobalFindsFirst", R"(\d+)", kFirst, "a1 22 333", {{"1", 1, 1}}},
        ExecuteCase{"NoMatch", "z", kAll, "abc", {}},
        ExecuteCase{"IndexCountsCharacters", "é+", kAll, "aéé bé", {{"éé", 1, 2}, {"é", 5, 1}}},
        ExecuteCase{"AstralCharacterIsOne", "x", kAll, "\xF0\x9F\x98\x80x", {{"x", 1, 1}}},
        ExecuteCase{"WordClassIsAscii", R"(\w+)", kAll, "größe x", {{"gr", 0, 2}, {"e", 4, 1}, {"x", 6, 1}}},
        ExecuteCase{"WordBoundaryIsAscii", R"(\bo)", kAll, "öo o", {{"o", 1, 1}, {"o", 3, 1}}},
        ExecuteCase{"CaseSensitiveByDefault", "abc", kAll, "ABC abc", {{"abc", 4, 3}}},
        ExecuteCase{"IgnoreCase", "abc", kAllNoCase, "ABC abc aBc", {{"ABC", 0, 3}, {"abc", 4, 3}, {"aBc", 8, 3}}},
        ExecuteCase{"IgnoreCaseBeyondAscii", "ÄÖ", kAllNoCase, "xäö", {{"äö", 1, 2}}},
        ExecuteCase{"DotStopsAtLineFeedOnly", ".+", kAll, "ab\ncd\re", {{"ab", 0, 2}, {"cd\re", 3, 4}}},
        ExecuteCase{"AnchorsWithoutMultiline", R"(^\w+$)", kAll, "one\ntwo", {}},
        ExecuteCase{"DollarIsTextEndOnly", "two$", kAll, "two\n", {}},
        ExecuteCase{"MultilineAnchorsAtLineEnds",
                    R"(^\w+$)",
                    kAllLines,
                    "one\ntwo\r\nthree",
                    {{"one", 0, 3}, {"two", 4, 3}, {"three", 9, 5}}},
        ExecuteCase{"MultilineCaretInClassIsNegation", R"([^a]$)", kAllLines, "ab\nca", {{"b", 1, 1}}},
        ExecuteCase{
            "EmptyMatchesAdvanceOneCharacter", "x*", kAll, "axb", {{"", 0, 0}, {"x", 1, 1}, {"", 2, 0}, {"", 3, 0}}},
        ExecuteCase{"EmptyPatternOverNonAscii", "", kAll, "éa", {{"", 0, 0}, {"", 1, 0}, {"", 2, 0}}},
        ExecuteCase{"VerticalTabEscape", R"(a\vb)", kAll, "a\nb a\vb", {{"a\vb", 4, 3}}},
        ExecuteCase{"UndefinedLetterEscapeIsTheLetter", R"(\h\K)", kAll, "hK", {{"hK", 0, 2}}},
        ExecuteCase{"HexAndUnicodeEscapes", R"(\x41\u00e9)", kAll, "xAé", {{"Aé", 1, 2}}},
        ExecuteCase{"EmptyClassMatchesNothing", "a[]", kAll, "a", {}},
        ExecuteCase{"NegatedEmptyClassMatchesAnything", "a[^]", kAll, "a\n", {{"a\n", 0, 2}}},
        ExecuteCase{"BracketInsideClassIsLiteral", "[[:]+", kAll, "a[:b", {{"[:", 1, 2}}},
        ExecuteCase{"UnsetBackReferenceMatchesEmpty", R"((a)?\1b)", kAll, "b", {{"b", 0, 1}}},
        ExecuteCase{"MalformedUtf8IsSkipped",
                    "a",
                    kAll,
                    "\xFF"
                    "a\xE0"
                    "a",
                    {{"a", 1, 1}, {"a", 3, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// In each match of the alternation, the groups that took no part come back as Empty variants with
// a nullopt Group. The (x*) that matched zero characters before c is an empty string instead.
TEST(RegExpSubMatches, GroupsThatTookNoPartAreEmpty) {
  RegExp re;
  auto matches = Configure(re, "(a)|(b)|(x*)c", kAll).Execute("abc");
  ASSERT_EQ(matches->Count(), 3);
  const std::vector<std::vector<Variant>> expected = {
      {Variant("a"), Variant(), Variant()},
      {Variant(), Variant("b"), Variant()},
      {Variant(), Variant(), Variant("")},  // took part, matched nothing
  };
  for (int32_t i = 0; i < 3; ++i) {
    const qd::SubMatchCollection& sub = matches->Item(i)->SubMatches();
    ASSERT_EQ(sub.Count(), 3);
    for (int32_t g = 0; g < 3; ++g) {
      SCOPED_TRACE(testing::Message() << "match " << i << " group " << g);
      // Comparing types first tells Empty from an empty string, which would give the same text.
      EXPECT_EQ(sub.Item(g).Type(), expected[i][g].Type());
      if (expected[i][g].IsString()) {
        EXPECT_EQ(sub.Item(g).AsString(), expected[i][g].AsString());
        EXPECT_EQ(sub.Group(g), std::optional<std::string_view>(expected[i][g].AsString()));
      } else {
        EXPECT_EQ(sub.Group(g), std::nullopt);
      }
    }
  }
  // Index 3 is one past the last group and the last match, so both collections are zero-based and
  // raise InvalidProcedureCall beyond their end.
  EXPECT_EQ(ErrorNumberOf([&] { matches->Item(0)->SubMatches().Item(3); }), qd::err::InvalidProcedureCall);
  EXPECT_EQ(ErrorNumberOf([&] { matches->Item(3); }), qd::err::InvalidProcedureCall);
}

// Test only asks whether any match exists, so the Global flag makes no difference to its result.
TEST(RegExpTest, IgnoresGlobalAndFindsAnywhere) {
  RegExp re;
  Configure(re, R"(\d)", kFirst);
  EXPECT_TRUE(re.Test("ab3"));
  EXPECT_FALSE(re.Test("abc"));
  re.Global(true);
  EXPECT_TRUE(re.Test("ab3"));
}

// --- Replace --------------------------------------------------------------------

struct ReplaceCase {
  const char* name;
  std::string pattern;
  Options options;
  std::string text;
  std::string replacement;
  std::string expected;
};

class Replace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(Replace, ExpandsReplacement) {
  const ReplaceCase& c = GetParam();
  RegExp re;
  EXPECT_EQ(Configure(re, c.pattern, c.options).Replace(c.text, c.replacement), c.expected);
}

// $n and $nn name groups, $& the match, $` and $' the text before and after it, and $$ a dollar.
// Two digits are read only when they name an existing group; otherwise one digit is taken and the
// next stays literal, so with one group $10 gives a0. $0, unknown groups and a trailing $ are
// copied as written. x* matches empty at 0, 1, 2 and 3 in abc, giving four dashes.
INSTANTIATE_TEST_SUITE_P(
    Table, Replace,
    testing::Values(
        ReplaceCase{"GlobalReplacesAll", "o", kAll, "foo boo", "0", "f00 b00"},
        ReplaceCase{"NonGlobalReplacesFirst", "o", kFirst, "foo boo", "0", "f0o boo"},
        ReplaceCase{"NoMatchKeepsText", "z", kAll, "abc", "-", "abc"},
        ReplaceCase{"Groups", R"((\w+)@(\w+))", kAll, "me@home, you@work", "$2 at $1", "home at me, work at you"},
        ReplaceCase{"WholeMatch", "b+", kAll, "abbc", "[$&]", "a[bb]c"},
        ReplaceCase{"DoubledDollar", R"(\d+)", kAll, "cost 5", "$$$&", "cost $5"},
        ReplaceCase{"BeforeAndAfter", "b", kAll, "abc", "[$`|$']", "a[a|c]c"},
        ReplaceCase{"UnknownGroupIsLiteral", "(a)", kAll, "a", "$2$0$x", "$2$0$x"},
        ReplaceCase{"TwoDigitsOnlyWhenTheyNameAGroup", "(a)", kAll, "a", "$10|$01", "a0|a"},
        ReplaceCase{"TwoDigitGroup", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", kAll, "abcdefghijk", "$11$10$1", "kja"},
        ReplaceCase{"GroupThatTookNoPartIsEmpty", "(a)|b", kAll, "ab", "[$1]", "[a][]"},
        ReplaceCase{"TrailingDollar", "a", kAll, "a", "x$", "x$"},
        ReplaceCase{"EmptyMatchesEverywhere", "x*", kAll, "abc", "-", "-a-b-c-"},
        ReplaceCase{"NonAscii", "é", kAll, "café é", "e", "cafe e"},
        ReplaceCase{"IgnoreCase", "ab", kAllNoCase, "Ab aB", "x", "x x"},
        ReplaceCase{"MultilineLineStarts", "^", kAllLines, "a\nb", "> ", "> a\n> b"}),
    [](const auto& info) { return std::string(info.param.name); });

// QuotePattern escapes the dot, parentheses and dollar, so the key matches only itself and not
// axb(1)$. QuoteReplacement makes $1 and $& come out as written.
TEST(RegExpReplace, QuotedTextIsTakenLiterally) {
  RegExp re;
  const std::string key = "a.b(1)$";
  Configure(re, "<" + RegExp::QuotePattern(key) + ">", kAll);
  EXPECT_EQ(re.Replace("<a.b(1)$> <axb(1)$>", RegExp::QuoteReplacement("$1 & $&")), "$1 & $& <axb(1)$>");
}

// --- errors and the compiled-pattern cache ------------------------------------

struct SyntaxCase {
  std::string pattern;
  int32_t number;
};

class SyntaxError : public testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxError, RaisedWhenPatternIsUsed) {
  RegExp re;
  re.Pattern(GetParam().pattern);  // setting it does not compile
  // The first use must raise an AutomationError with the listed number, the fixed source text and
  // the standard description for that number.
  try {
    re.Test("text");
    FAIL() << "no error for " << GetParam().pattern;
  } catch (const qd::AutomationError& e) {
    EXPECT_EQ(e.number(), GetParam().number);
    EXPECT_EQ(e.info().source, "Microsoft VBScript runtime error");
    EXPECT_EQ(e.info().description, qd::StandardErrorText(GetParam().number));
  }
  // The same number is raised again on later uses and by Execute and Replace alike.
  EXPECT_EQ(ErrorNumberOf([&] { re.Execute("text"); }), GetParam().number);
  EXPECT_EQ(ErrorNumberOf([&] { re.Replace("text", "x"); }), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Table, SyntaxError,
                         testing::Values(SyntaxCase{"(a", 5020}, SyntaxCase{"[a", 5019}, SyntaxCase{"*a", 5018},
                                         SyntaxCase{"a**", 5018}, SyntaxCase{"[z-a]", 5021}, SyntaxCase{"a\\", 5017},
                                         SyntaxCase{"a)", 5017}, SyntaxCase{"(?<x", 5017}));

// A failed compile does not stick once a new pattern is set. After that, each flag change must
// recompile: ^b misses a\nB until IgnoreCase and Multiline are both on, since only then can ^
// match before the B that follows the line feed.
TEST(RegExpCache, RecompilesWhenPatternOrOptionsChange) {
  RegExp re;
  re.Pattern("(");
  EXPECT_EQ(ErrorNumberOf([&] { re.Test("a"); }), 5020);
  re.Pattern("^b");
  EXPECT_FALSE(re.Test("a\nB"));
  re.IgnoreCase(true);
  EXPECT_FALSE(re.Test("a\nB"));
  re.Multiline(true);
  EXPECT_TRUE(re.Test("a\nB"));
  re.IgnoreCase(false);
  EXPECT_FALSE(re.Test("a\nB"));
  re.Pattern("^a");
  EXPECT_TRUE(re.Test("a\nB"));
}

// Nested quantifiers over forty a's and a final b backtrack exponentially. The engine must raise
// OutOfStackSpace instead of returning false as though nothing matched.
TEST(RegExpLimits, RunawayBacktrackingRaisesInsteadOfReportingNoMatch) {
  RegExp re;
  re.Pattern("^(a+)+$");
  EXPECT_EQ(ErrorNumberOf([&] { re.Test(std::string(40, 'a') + "b"); }), qd::err::OutOfStackSpace);
}

// --- late binding ------------------------------------------------------------------

namespace {

Variant CallDefault(const Variant& object, std::vector<Variant> args) {
  Variant result;
  object.AsObject()->Invoke(qd::kDispIdValue, qd::InvokeKind::GetOrMethod, args, result);
  return result;
}

// A script function handed to Replace: records its arguments and returns "<match>".
class Callback : public qd::Object {
 public:
  std::vector<std::vector<Variant>> calls;
  std::function<void()> sideEffect;
  // Accepts calls only through the default member and records a copy of the arguments before
  // sideEffect runs. It returns the first argument, the matched text, in angle brackets.
  void Invoke(qd::DispId id, qd::InvokeKind, std::span<Variant> args, Variant& result) override {
    ASSERT_EQ(id, qd::kDispIdValue);
    calls.emplace_back(args.begin(), args.end());
    if (sideEffect) sideEffect();
    result = Variant("<" + args[0].ToString() + ">");
  }
};

}  // namespace

// Creates the object by class name after registering the class, then drives it only through named
// Let, Get and Call. In é a1 b, (\w)(\d)? finds a1 at character 2 and b at 5, because é is not a
// word character. b has no digit, so its second sub-match is Empty. Item(2) is past the last
// match.
TEST(RegExpLateBound, CreateObjectExecuteAndForEach) {
  qd::RegisterRegExpClass();
  qd::Ref<qd::Object> re = qd::CreateObject("vbscript.regexp");
  EXPECT_EQ(re->TypeName(), "IRegExp2");
  re->Let("Pattern", Variant(R"((\w)(\d)?)"));
  re->Let("Global", Variant(true));
  EXPECT_EQ(re->Get("Global").ToBool(), true);

  Variant matches = re->Call("Execute", {Variant("é a1 b")});
  EXPECT_EQ(matches.AsObject()->TypeName(), "IMatchCollection2");
  EXPECT_EQ(matches.AsObject()->Get("Count").ToLong(), 2);
  // Calling the collection's default member with 1, then the returned match's default member with
  // no arguments, yields b, the second match's text.
  EXPECT_EQ(CallDefault(CallDefault(matches, {Variant(1)}), {}).ToString(), "b");

  std::vector<std::string> seen;
  auto each = qd::EnumerateVariant(matches);
  for (Variant m; each->Next(m);) {
    qd::Object& match = *m.AsObject();
    EXPECT_EQ(match.TypeName(), "IMatch2");
    Variant sub = match.Get("SubMatches");
    EXPECT_EQ(sub.AsObject()->TypeName(), "ISubMatches");
    Variant second = CallDefault(sub, {Variant(1)});
    seen.push_back(m.ValueOf().ToString() + "@" + match.Get("FirstIndex").ToString() + "/" +
                   match.Get("Length").ToString() + ":" + (second.IsEmpty() ? "Empty" : second.ToString()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a1@2/2:1", "b@5/1:Empty"}));
  EXPECT_EQ(ErrorNumberOf([&] { CallDefault(matches, {Variant(2)}); }), qd::err::InvalidProcedureCall);

  EXPECT_EQ(re->Call("Test", {Variant("--")}).ToBool(), false);
  // $2$1 swaps the letter and the digit in a1. For b, group 2 took no part and expands to nothing,
  // leaving b.
  EXPECT_EQ(re->Call("Replace", {Variant("a1 b"), Variant("$2$1")}).ToString(), "1a b");
}

// With an object as the replacement, Replace calls it for each match with the match text, each
// group (Empty when the group took no part), the character index and the whole input. The second
// call is for b at index 2, because é counts as one character.
TEST(RegExpLateBound, ReplaceCallsAFunctionWithMatchGroupsIndexAndText) {
  RegExp re;
  Configure(re, "(a)|(b)", kAll);
  qd::Ref<Callback> fn(new Callback);
  Variant result;
  std::vector<Variant> args = {Variant("éab"), Variant(fn)};
  re.Invoke(re.GetMemberId("Replace"), qd::InvokeKind::GetOrMethod, args, result);
  EXPECT_EQ(result.ToString(), "é<a><b>");
  ASSERT_EQ(fn->calls.size(), 2u);
  const std::vector<Variant>& second = fn->calls[1];
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second[0].ToString(), "b");
  EXPECT_TRUE(second[1].IsEmpty());
  EXPECT_EQ(second[2].ToString(), "b");
  EXPECT_EQ(second[3].ToLong(), 2);
  EXPECT_EQ(second[4].ToString(), "éab");
}

TEST(RegExpLateBound, CallbackMayChangeTheObjectMidReplace) {
  RegExp re;
  Configure(re, "a", kAll);
  qd::Ref<Callback> fn(new Callback);
  fn->sideEffect = [&] {
    re.Pattern("x");              // drops the compiled pattern the outer search uses
    EXPECT_FALSE(re.Test("aa"));  // and reuses the match data
  };
  // Replace must finish the search it started: both a's are still wrapped even after the callback
  // sets the pattern to x and runs Test.
  EXPECT_EQ(re.Replace("aba", *fn), "<a>b<a>");
}
