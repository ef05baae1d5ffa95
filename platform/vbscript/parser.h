// Builds the syntax tree of one piece of VBScript source. Throws SyntaxError with the
// number, line and column of the first error.
#pragma once

#include <string_view>

#include "platform/vbscript/ast.h"

namespace qd::vbs {

// What the text is: a whole program (procedures, classes, statements), or the
// expression that Eval and ScriptControl.Eval evaluate.
Unit parseProgram(std::string_view source);
ExprPtr parseExpression(std::string_view source);

}  // namespace qd::vbs
