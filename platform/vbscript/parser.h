// Builds the syntax tree of one piece of VBScript source. Throws SyntaxError with the
// number, line and column of the first error.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/vbscript/ast.h"

namespace qd::vbs {

// What the parse took: the parser holds the tokens of one statement at a time, so a
// long script costs no more token memory than its longest statement.
struct ParseStats {
  size_t mostTokensHeld = 0;
};

// What the text is: a whole program (procedures, classes, statements), or the
// expression that Eval and ScriptControl.Eval evaluate.
Unit parseProgram(std::string_view source, ParseStats* stats = nullptr);
ExprPtr parseExpression(std::string_view source);

}  // namespace qd::vbs
