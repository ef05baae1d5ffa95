// The built-in functions and constants of the language, looked up by name at compile
// time. Each function takes its arguments (omitted ones are Variant::Missing()) and the
// context of the running engine, and returns the result.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/automation/variant.h"

namespace qd::vbs {

class Interpreter;

// What a built-in may ask of the engine running it.
struct BuiltinContext {
  std::function<double()> clock;          // "now" as an OLE date; the host may fix it
  uint32_t rndSeed = 0x50000;             // Rnd's generator state (24 bits as in VBScript)
  float lastRnd = 0x50000 / 16777216.0f;  // Rnd(0) before any Rnd: the seed's value
  Interpreter* interpreter = nullptr;
  size_t maxStringLength = 0;  // bytes a string may grow to; 0: no limit

  // Raises 14 "Out of string space" when a string of that many bytes is over the limit.
  void checkStringLength(size_t bytes) const;

  double now() const;
};

using BuiltinFn = Variant (*)(std::span<Variant> args, BuiltinContext& ctx);

// How a built-in may be called: a conversion only for its value (Call CByte(1) raises
// 458), Randomize only as a statement.
enum class BuiltinUse : uint8_t { Any, ValueOnly, StatementOnly };

struct Builtin {
  const char* name;
  BuiltinFn fn;
  int8_t minArgs;
  int8_t maxArgs;
  bool constant;  // a named constant: the compiler folds its value in
  // Receives objects as they are; every other built-in gets an object argument's
  // default value (IsNull(rs("x")) reads the field's value).
  bool seesObjects = false;
  BuiltinUse use = BuiltinUse::Any;
};

// The built-in of that name (any letter case), or null.
const Builtin* findBuiltin(std::string_view name);

// Tables of each group, ending with a null name; builtins.cpp joins them.
extern const Builtin kStringBuiltins[];
extern const Builtin kConversionBuiltins[];
extern const Builtin kDateBuiltins[];
extern const Builtin kMathBuiltins[];
extern const Builtin kMiscBuiltins[];
extern const Builtin kFormatBuiltins[];
extern const Builtin kConstants[];

}  // namespace qd::vbs
