/*
 * Tests PxSetup's command-line handling on SetupFixture. It covers splitting a line at slashes
 * into a zero-based array, looking an argument up by the start of its name, deriving SetupMode
 * from the program arguments, and joining arguments the way Windows programs split them.
 */
#include <gtest/gtest.h>

#include "platform/automation/safe_array.h"
#include "setup/core/command_line.h"
#include "setup/core/px_setup.h"
#include "tests/setup/core/setup_fixture.h"

namespace qd::testing {
namespace {

using CommandLineTest = SetupFixture;

// A non-array variant, such as the empty result for a line of only slashes, gives an empty list.
// The bound check requires each array's first index to be 0.
std::vector<std::string> Items(const Variant& v) {
  std::vector<std::string> out;
  if (!v.IsArray()) return out;
  const SafeArray* a = v.AsArray();
  EXPECT_EQ(a->LBound(), 0);
  for (int32_t i = a->LBound(); i <= a->UBound(); ++i) out.push_back(a->At(i).ToString());
  return out;
}

TEST_F(CommandLineTest, SplitsAtSlashesKeepingBlanks) {
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"/mode 3 /x", {"mode 3 ", "x"}},
      {"lead /mode 1", {"lead ", "mode 1"}},
      {"//a//b/", {"a", "b"}},
      {" /mode 3", {" ", "mode 3"}},
      {"/a/b/c/d/e/f/g/h/i/j/k/l", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}},  // eleven of twelve
  };
  // The first argument caps the result: 10 returns at most eleven items and 1 at most two, so the
  // twelfth piece, l, is dropped. Text before the first slash is an item, blanks stay, and empty
  // pieces between slashes are dropped.
  PxSetup setup;
  for (const Case& c : cases) EXPECT_EQ(Items(setup.GetCommandLine(10, c.text)), c.arguments) << c.text;
  EXPECT_EQ(Items(setup.GetCommandLine(1, "/a/b/c")), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(setup.GetCommandLine(10, "").IsEmpty());  // the program's own line is empty

  // Only slashes: nothing to return, and a logged failure.
  EXPECT_TRUE(setup.GetCommandLine(10, "///").IsEmpty());
  EXPECT_TRUE(Logged("PxSetup.GetCommandLine, @Line#3"));
}

// Names match without case and by prefix, so /modeX answers for mode. The value is the text after
// the first blank, with its trailing blank removed. With no value the argument's own text comes
// back, and of two matches the last one wins.
TEST_F(CommandLineTest, LooksUpArgumentsByTheStartOfTheirName) {
  PxSetup setup;
  auto value = [&](const std::string& line, const std::string& name) {
    Variant v = setup.GetCommandLineArgument(setup.GetCommandLine(10, line), name);
    return v.IsEmpty() ? std::string("<empty>") : v.ToString();
  };
  EXPECT_EQ(value("/mode 3 ", "mode"), "3");
  EXPECT_EQ(value("/MODE 1", "mode"), "1");
  EXPECT_EQ(value("/modeX 1", "mode"), "1");
  EXPECT_EQ(value("/mode", "mode"), "mode");
  EXPECT_EQ(value("/mode 3 /mode 1", "mode"), "1");
  EXPECT_EQ(value("/mode a b", "mode"), "a b");
  EXPECT_EQ(value("/other 2", "mode"), "<empty>");
}

// No arguments, or only a slash, give 4. A mode argument that is missing, or has no value or a
// non-number, gives 0, and 2.6 gives 3. A single argument with the blank inside works the same as
// two separate ones.
TEST_F(CommandLineTest, ModeFromTheProgramsArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int32_t mode;
  } cases[] = {
      {{}, 4},
      {{"/mode", "4"}, 4},
      {{"/mode", "1"}, 1},
      {{"/mode", "3"}, 3},
      {{"/mode", "0"}, 0},
      {{"/mode", "2"}, 2},
      {{"/MODE", "1"}, 1},
      {{"/modeX", "1"}, 1},
      {{"/mode"}, 0},
      {{"/mode", "3", "/mode", "1"}, 1},
      {{"/x"}, 0},
      {{"/"}, 4},
      {{"/mode", "2.6"}, 3},
      {{"/mode", "three"}, 0},
      // One argument holding the blank, as a shell or another program may pass it.
      {{"/mode 3"}, 3},
      {{"/x", "/mode 1"}, 1},
      {{"/MODE 3 "}, 3},
  };
  for (const Case& c : cases) {
    // The arguments are set before each PxSetup is made; the failure message shows the joined
    // line.
    setup::SetProgramArguments(c.arguments);
    PxSetup setup;
    EXPECT_EQ(setup.SetupMode(), c.mode) << setup::ProgramCommandLine();
  }
}

TEST_F(CommandLineTest, JoinsArgumentsAsTheWindowsCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"/mode", "3"}, "/mode 3"},
      {{"a b", "c"}, "\"a b\" c"},
      {{""}, "\"\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"C:\\dir\\", "x y\\"}, "C:\\dir\\ \"x y\\\\\""},
      {{"a\\\"b"}, "\"a\\\\\\\"b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::JoinWindowsCommandLine(c.arguments), c.line);
}

}  // namespace
}  // namespace qd::testing
