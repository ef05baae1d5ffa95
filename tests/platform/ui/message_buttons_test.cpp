/*
 * Tests the helpers behind message boxes: which answer the default-button bits select, which
 * button a typed word or number names, and which word names an icon flag.
 */
#include "platform/ui/message_buttons.h"

#include <gtest/gtest.h>

namespace qd::ui {
namespace {

TEST(MessageButtons, DefaultButtonFollowsTheDefaultButtonValue) {
  struct Case {
    int32_t buttons;
    int32_t answer;
  } cases[] = {
      {kOkOnly, kAnswerOk},
      {kOkCancel | kDefaultButton2, kAnswerCancel},
      {kYesNo | kQuestion, kAnswerYes},
      {kYesNo | kDefaultButton2 | kExclamation, kAnswerNo},
      {kYesNoCancel | kDefaultButton3, kAnswerCancel},
      {kAbortRetryIgnore | kDefaultButton2 | kCritical, kAnswerRetry},
      {kYesNo | kDefaultButton3, kAnswerYes},  // no third button: the first
      {kOkOnly | kDefaultButton2, kAnswerOk},
      {kRetryCancel | kDefaultButton2, kAnswerCancel},
  };
  // Icon flags do not change the choice. A default-button value past the last button falls back to
  // the first, as kYesNo | kDefaultButton3 and kOkOnly | kDefaultButton2 show.
  for (const Case& c : cases) EXPECT_EQ(DefaultButtonAnswer(c.buttons), c.answer) << c.buttons;
}

TEST(MessageButtons, AnswersNameButtonsByWordOrNumber) {
  const std::vector<int32_t> yesNoCancel = ButtonAnswers(kYesNoCancel);
  struct Case {
    const char* answer;
    std::optional<int32_t> button;
  } cases[] = {
      {"Yes", kAnswerYes},  {"no", kAnswerNo},   {"CANCEL", kAnswerCancel},    {"1", kAnswerYes},
      {"3", kAnswerCancel}, {"4", std::nullopt}, {"0", std::nullopt},          {"OK", std::nullopt},
      {"y", std::nullopt},  {"", std::nullopt},  {"Yes please", std::nullopt},
  };
  // Words match without regard to case and numbers count from 1. The whole answer must match, so
  // "y", "Yes please", "0" and "4" name nothing. "OK" names nothing either, since Yes/No/Cancel
  // has no OK button.
  for (const Case& c : cases) EXPECT_EQ(NamedButton(c.answer, yesNoCancel), c.button) << c.answer;
}

TEST(MessageButtons, IconWords) {
  EXPECT_EQ(IconWord(kYesNo | kCritical), "Error");
  EXPECT_EQ(IconWord(kQuestion), "Question");
  EXPECT_EQ(IconWord(kOkCancel | kExclamation | kDefaultButton2), "Warning");
  EXPECT_EQ(IconWord(kInformation), "Information");
  // With no icon flag the word is empty.
  EXPECT_EQ(IconWord(kYesNo), "");
}

}  // namespace
}  // namespace qd::ui
