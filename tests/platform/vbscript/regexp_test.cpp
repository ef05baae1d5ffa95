// `New RegExp` in scripts reaches the platform's regular expressions.
#include <gtest/gtest.h>

#include "tests/platform/vbscript/script_test_util.h"

namespace qd::vbs {
namespace {

TEST(RegExpInScripts, NewRegExpMatchesAndReplaces) {
  // FirstIndex and Length count characters, not bytes: é is one character, so 12-x starts at 1 and
  // 7- at 6. The optional (x)? group lets 7- match as well.
  std::string out = testing::run(
      "Set re = New RegExp\nre.Pattern = \"(\\d+)-(x)?\"\nre.Global = True\n"
      "Set ms = re.Execute(\"é12-x 7-\")\nOut.Print ms.Count, TypeName(re)\n"
      "For Each m In ms : Out.Print m.FirstIndex, m.Length, m, m.SubMatches(0) : Next\n"
      "Out.Print re.Replace(\"a1-x b2-\", \"[$1]\"), re.Test(\"none\")");
  EXPECT_EQ(out, "2 IRegExp2\n1 4 12-x 12\n6 2 7- 7\na[1] b[2] False\n");
}

TEST(RegExpInScripts, BadPatternIsARuntimeError) {
  try {
    testing::run("Set re = New RegExp\nre.Pattern = \"(a\"\nre.Test \"x\"");
    ADD_FAILURE() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.number(), 5020);
    EXPECT_EQ(e.line(), 3);
  }
}

}  // namespace
}  // namespace qd::vbs
