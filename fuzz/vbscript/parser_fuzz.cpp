// Feeds arbitrary text to the lexer, parser and compiler: any outcome but a clean
// result or a SyntaxError (a crash, a sanitizer report, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/vbscript/compiler.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/module.h"
#include "platform/vbscript/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    qd::vbs::Unit unit = qd::vbs::parseProgram(text);
    qd::vbs::Module module;
    qd::vbs::compileUnit(unit, module);
  } catch (const qd::vbs::SyntaxError&) {
  }
  try {
    qd::vbs::ExprPtr expr = qd::vbs::parseExpression(text);
    qd::vbs::Module module;
    qd::vbs::compileExpression(*expr, module);
  } catch (const qd::vbs::SyntaxError&) {
  }
  return 0;
}
