// The numeric path of expressions: numbers read and combined in registers.
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/interpreter_inline.h"

namespace qd::vbs {

// Arithmetic and comparisons over numbers in variables and literals, without building
// Variants in between. Results follow the same rules as the general operators; anything
// else (another type, a division by zero, an overflow) answers "not applicable" and the
// caller runs the general path, which is safe because these trees call nothing.
// A number operand: literals and variables are read inline, operator nodes recursively.
FastNum Interpreter::numberOf(const Expr& e, Frame& f) {
  switch (e.kind) {
    case ExprKind::Literal: return fastFrom(e.value);
    case ExprKind::Name:
      switch (e.ref.kind) {
        case RefKind::Local: return fastFrom(*f.slots[e.ref.index]);
        case RefKind::Field: return fastFrom(f.me->fields()[e.ref.index]);
        case RefKind::Global: {
          const Global& g = *e.ref.global;
          if (g.proc || (!g.declared && module_.optionExplicit)) return {};
          return fastFrom(g.value);
        }
        default: return {};
      }
    case ExprKind::Call: return elementNumber(e, f);
    default: return evalNumber(e, f);
  }
}

// a(i) on the numeric path: an element of a one-dimensional array variable.
FastNum Interpreter::elementNumber(const Expr& e, Frame& f) {
  const Variant* var = variableValue(*e.a, f);
  if (!var || !var->IsArray()) return {};
  FastNum i = numberOf(*e.args[0], f);
  if (i.type != VarType::Integer && i.type != VarType::Long) return {};
  const Variant* element = var->AsArray()->Find(i.i);
  return element ? fastFrom(*element) : FastNum{};
}

// A literal or a local or module variable, read without a call: the operands of most
// arithmetic in loops.
[[gnu::always_inline]] inline FastNum Interpreter::leafNumber(const Expr& e, Frame& f) {
  if (e.kind == ExprKind::Literal) return fastFrom(e.value);
  if (e.kind == ExprKind::Name) {
    if (e.ref.kind == RefKind::Local) return fastFrom(*f.slots[e.ref.index]);
    if (e.ref.kind == RefKind::Global) {
      const Global& g = *e.ref.global;
      if (!g.proc && (g.declared || !module_.optionExplicit)) return fastFrom(g.value);
    }
  }
  return numberOf(e, f);
}

FastNum Interpreter::evalNumber(const Expr& e, Frame& f) {
  if (e.kind == ExprKind::Unary) {
    FastNum x = leafNumber(*e.a, f);
    if (x.type == VarType::Integer || x.type == VarType::Long)
      return fastWhole(-int64_t(x.i), x.type == VarType::Integer);
    if (x.type == VarType::Double) return fastDoubleResult(-x.d);
    return {};
  }
  if (e.kind != ExprKind::Binary) return {};
  FastNum a = leafNumber(*e.a, f);
  if (!a.ok()) return {};
  return numberOperation(e.op, a, leafNumber(*e.b, f));
}

}  // namespace qd::vbs
