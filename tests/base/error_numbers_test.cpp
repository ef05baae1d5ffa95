// One table of standard error texts for the runtime, the script compiler and the file services.
#include <gtest/gtest.h>

#include "base/error_numbers.h"

namespace qd {
namespace {

// One known error number and the exact text both lookups must give for it.
struct TextCase {
  int32_t number;
  const char* text;
};

// Both lookups must agree for every known number, including numbers the test gives only as raw
// values.
TEST(ErrorNumbers, StandardTexts) {
  const TextCase cases[] = {
      {err::InvalidProcedureCall, "Invalid procedure call or argument"},
      {err::TypeMismatch, "Type mismatch"},
      {err::BadFileName, "Bad file name or number"},
      {err::FileNotFound, "File not found"},
      {err::FileAlreadyOpen, "File already open"},
      {err::PermissionDenied, "Permission denied"},
      {err::PathNotFound, "Path not found"},
      {err::NotSupported, "Object doesn't support this property or method"},
      {err::ObjectNotCollection, "Object not a collection"},
      {err::KeyAlreadyExists, "This key is already associated with an element of this collection"},
      {err::ClassNotDefined, "Class not defined"},
      {1002, "Syntax error"},
      {1025, "Expected end of statement"},
      {err::RegExpInvalidRange, "Invalid range in character set"},
      {32811, "Element not found"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(StandardErrorText(c.number), c.text) << c.number;
    EXPECT_EQ(ErrorTextOrUnknown(c.number), c.text) << c.number;
  }
}

TEST(ErrorNumbers, UnknownNumbers) {
  // Numbers outside the table, zero and negatives among them, give an empty text from one lookup
  // and the fallback text from the other.
  for (int32_t number : {0, 1, 12345, -1, 1004}) {
    EXPECT_EQ(StandardErrorText(number), "") << number;
    EXPECT_EQ(ErrorTextOrUnknown(number), "Unknown runtime error") << number;
  }
}

TEST(ErrorNumbers, TextsAreNulTerminated) {
  // Callers hand the text on as a C string.
  std::string_view text = StandardErrorText(err::Overflow);
  // Reading one past the view's end is valid only because the text lives in NUL-terminated
  // storage, which this checks.
  EXPECT_EQ(text.data()[text.size()], '\0');
}

}  // namespace
}  // namespace qd
