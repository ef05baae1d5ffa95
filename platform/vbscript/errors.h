// Errors of the script engine: the compilation (syntax) error numbers thrown by the lexer
// and parser, and the exception that carries them.
#pragma once

#include <stdexcept>
#include <string>

#include "base/error_numbers.h"
#include "platform/automation/error.h"

namespace qd::vbs {

// Compilation error numbers.
enum SyntaxCode : int {
  kSyntaxError = 1002,
  kExpectedColon = 1003,
  kExpectedLParen = 1005,
  kExpectedRParen = 1006,
  kExpectedIdentifier = 1010,
  kExpectedEquals = 1011,
  kExpectedIf = 1012,
  kExpectedTo = 1013,
  kExpectedEnd = 1014,
  kExpectedFunction = 1015,
  kExpectedSub = 1016,
  kExpectedThen = 1017,
  kExpectedWend = 1018,
  kExpectedLoop = 1019,
  kExpectedNext = 1020,
  kExpectedCase = 1021,
  kExpectedSelect = 1022,
  kExpectedExpression = 1023,
  kExpectedStatement = 1024,
  kExpectedEndOfStatement = 1025,
  kExpectedIntegerConstant = 1026,
  kExpectedWhileUntil = 1027,
  kExpectedWhileUntilEnd = 1028,
  kExpectedWith = 1029,
  kInvalidNumber = 1031,
  kInvalidCharacter = 1032,
  kUnterminatedString = 1033,
  kInvalidMe = 1037,
  kLoopWithoutDo = 1038,
  kInvalidExit = 1039,
  kInvalidForVariable = 1040,
  kNameRedefined = 1041,
  kCannotUseParens = 1044,
  kExpectedLiteral = 1045,
  kExpectedIn = 1046,
  kExpectedClass = 1047,
  kMustBeInClass = 1048,
  kExpectedLetSetGet = 1049,
  kExpectedProperty = 1050,
  kInconsistentPropertyArgs = 1051,
  kMultipleDefault = 1052,
  kInitTermArgs = 1053,
  kPropertyNeedsArg = 1054,
  kUnexpectedNext = 1055,
};

inline constexpr const char* kCompilationSource = "Microsoft VBScript compilation error";

// A compilation error: number, 1-based line and column, and the text of the line.
struct SyntaxError : std::runtime_error {
  SyntaxError(int number, int line, int col)
      : std::runtime_error(ErrorTextOrUnknown(number).data()), number(number), line(line), col(col) {}
  int number;
  int line;
  int col;
};

}  // namespace qd::vbs
