// The numeric path of expressions: numbers read and combined in registers.
#include "platform/automation/safe_array.h"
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
    default: return generalNumber(e, f);
  }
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

FastNum Interpreter::generalNumber(const Expr& e, Frame& f) {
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

namespace {

[[gnu::always_inline]] inline bool isWhole(Whole w) {
  static_assert(int(VarType::Integer) == 2 && int(VarType::Long) == 3);
  return unsigned(w.type) - 2u < 2u;
}

[[gnu::always_inline]] inline Whole wholeFrom(const Variant& v) {
  if (v.Type() == VarType::Long) return {v.AsLong(), VarType::Long};
  if (v.Type() == VarType::Integer) return {v.AsInteger(), VarType::Integer};
  return {};
}

// Integer when both operands were and the result fits, else Long; a result beyond Long
// (a Double for the general operators) is left to the general path.
[[gnu::always_inline]] inline Whole wholeResult(int64_t r, bool bothInteger) {
  if (r != static_cast<int32_t>(r)) return {};
  return {static_cast<int32_t>(r), bothInteger && r == static_cast<int16_t>(r) ? VarType::Integer : VarType::Long};
}

[[gnu::always_inline]] inline Whole wholeBool(bool b) { return {b ? 1 : 0, VarType::Boolean}; }

}  // namespace

// An operand of a whole-number node: literals and local and module variables inline,
// operator nodes recursively, anything else through the general reader.
[[gnu::always_inline]] inline Whole Interpreter::wholeOperand(const Expr& e, Frame& f) {
  switch (e.kind) {
    case ExprKind::Literal: return wholeFrom(e.value);
    case ExprKind::Name:
      if (e.ref.kind == RefKind::Local) return wholeFrom(*f.slots[e.ref.index]);
      if (e.ref.kind == RefKind::Global) {
        const Global& g = *e.ref.global;
        if (!g.proc && (g.declared || !module_.optionExplicit)) return wholeFrom(g.value);
        return {};
      }
      break;
    case ExprKind::Unary:
    case ExprKind::Binary: return evalWhole(e, f);
    default: break;
  }
  FastNum n = numberOf(e, f);
  if (n.type == VarType::Integer || n.type == VarType::Long) return {n.i, n.type};
  return {};
}

// a(i) on the numeric path: the element of a one-dimensional array variable at a whole
// number, read in place; null when the path does not apply (another shape or type, an
// index out of range), and the general path then decides.
[[gnu::always_inline]] inline const Variant* Interpreter::elementOf(const Expr& e, Frame& f) {
  const Expr& name = *e.a;
  const Variant* var = name.ref.kind == RefKind::Local ? f.slots[name.ref.index] : variableValue(name, f);
  if (!var || !var->IsArray()) return nullptr;
  // The index: a literal or a variable inline, anything else through wholeOperand.
  const Expr& index = *e.args[0];
  Whole i;
  if (index.kind == ExprKind::Literal) {
    i = wholeFrom(index.value);
  } else if (index.kind == ExprKind::Name && index.ref.kind == RefKind::Local) {
    i = wholeFrom(*f.slots[index.ref.index]);
  } else if (index.kind == ExprKind::Name && index.ref.kind == RefKind::Global) {
    const Global& g = *index.ref.global;
    if (!g.proc && (g.declared || !module_.optionExplicit)) i = wholeFrom(g.value);
  } else {
    i = wholeIndex(index, f);
  }
  if (!isWhole(i)) return nullptr;
  return var->AsArray()->Find(i.v);
}

Whole Interpreter::wholeIndex(const Expr& e, Frame& f) { return wholeOperand(e, f); }

FastNum Interpreter::elementNumber(const Expr& e, Frame& f) {
  const Variant* element = elementOf(e, f);
  return element ? fastFrom(*element) : FastNum{};
}

// a(i) = number: the number computed in registers goes straight into the element of an
// unshared one-dimensional array. The index must be a literal, a name or a numeric tree
// (reading it calls nothing); false, with nothing changed, when the path does not apply.
bool Interpreter::storeElement(const Stmt& s, Frame& f) {
  const Expr& t = *s.target;
  if (t.args.size() != 1 || t.a->kind != ExprKind::Name) return false;
  const Expr& index = *t.args[0];
  if (index.kind != ExprKind::Literal && index.kind != ExprKind::Name && !index.numeric) return false;
  FastNum n = evalNumber(*s.value, f);
  if (!n.ok()) return false;
  Variant* var = variableValue(*t.a, f);
  if (!var || !var->IsArray()) return false;
  Whole i = wholeOperand(index, f);
  if (!isWhole(i)) return false;
  SafeArray* array = var->AsArray();
  if (array->RefCount() != 1) return false;  // shared: the general path copies it first
  Variant* element = array->Find(i.v);
  if (!element) return false;
  *element = toVariant(n);
  return true;
}

// A node the compiler marked whole: the general operators' results for Integer and Long
// operands (Integer op Integer stays Integer while it fits), Empty for anything else and
// for what the general path must decide (division by zero, a result beyond Long).
Whole Interpreter::evalWhole(const Expr& e, Frame& f) {
  Whole a = wholeOperand(*e.a, f);
  if (!isWhole(a)) return {};
  if (e.kind == ExprKind::Unary) return wholeResult(-int64_t(a.v), a.type == VarType::Integer);
  Whole b = wholeOperand(*e.b, f);
  if (!isWhole(b)) return {};
  int64_t x = a.v, y = b.v;
  bool bothInteger = a.type == VarType::Integer && b.type == VarType::Integer;
  switch (e.op) {
    case Op::Add: return wholeResult(x + y, bothInteger);
    case Op::Sub: return wholeResult(x - y, bothInteger);
    case Op::Mul: return wholeResult(x * y, bothInteger);
    case Op::Mod: return y == 0 ? Whole{} : wholeResult(x % y, bothInteger);
    case Op::IntDiv: return y == 0 ? Whole{} : wholeResult(x / y, bothInteger);
    case Op::Eq: return wholeBool(x == y);
    case Op::Ne: return wholeBool(x != y);
    case Op::Lt: return wholeBool(x < y);
    case Op::Gt: return wholeBool(x > y);
    case Op::Le: return wholeBool(x <= y);
    case Op::Ge: return wholeBool(x >= y);
    default: return {};
  }
}

namespace {

[[gnu::always_inline]] inline Real realFrom(const Variant& v) {
  switch (v.Type()) {
    case VarType::Double: return {v.AsDouble(), VarType::Double};
    case VarType::Long: return {double(v.AsLong()), VarType::Long};
    case VarType::Integer: return {double(v.AsInteger()), VarType::Integer};
    default: return {};
  }
}

[[gnu::always_inline]] inline Real realResult(double r) {
  if (!std::isfinite(r)) return {};  // the general operators raise the overflow
  return {r, VarType::Double};
}

[[gnu::always_inline]] inline Real realBool(bool b) { return {b ? 1.0 : 0.0, VarType::Boolean}; }

}  // namespace

// An operand on the Double path: literals and variables inline, whole-number subtrees
// through the whole-number path, other operator nodes recursively.
[[gnu::always_inline]] inline Real Interpreter::realOperand(const Expr& e, Frame& f) {
  switch (e.kind) {
    case ExprKind::Literal: return realFrom(e.value);
    case ExprKind::Name:
      if (e.ref.kind == RefKind::Local) return realFrom(*f.slots[e.ref.index]);
      if (e.ref.kind == RefKind::Global) {
        const Global& g = *e.ref.global;
        if (!g.proc && (g.declared || !module_.optionExplicit)) return realFrom(g.value);
        return {};
      }
      break;
    case ExprKind::Unary:
    case ExprKind::Binary:
      if (e.whole) {
        Whole w = evalWhole(e, f);
        if (w.type == VarType::Integer || w.type == VarType::Long) return {double(w.v), w.type};
        if (w.type == VarType::Boolean) return {};
      }
      {
        // A comparison's Boolean is no operand of arithmetic here.
        Real r = evalReal(e, f);
        return r.type == VarType::Boolean ? Real{} : r;
      }
    default: break;
  }
  FastNum n = numberOf(e, f);
  if (n.type == VarType::Double) return {n.d, VarType::Double};
  if (n.type == VarType::Integer || n.type == VarType::Long) return {double(n.i), n.type};
  return {};
}

// A node with a Double among its operands (or a `/`): the general operators' Double
// results and comparisons. Two whole operands of another operator keep their whole-number
// typing, which the general path decides; so do Mod and \, which round Doubles.
Real Interpreter::evalReal(const Expr& e, Frame& f) {
  Real a = realOperand(*e.a, f);
  if (a.type == VarType::Empty) return {};
  if (e.kind == ExprKind::Unary) return a.type == VarType::Double ? realResult(-a.v) : Real{};
  Real b = realOperand(*e.b, f);
  if (b.type == VarType::Empty) return {};
  if (a.type != VarType::Double && b.type != VarType::Double && e.op != Op::Div) return {};
  double x = a.v, y = b.v;
  switch (e.op) {
    case Op::Add: return realResult(x + y);
    case Op::Sub: return realResult(x - y);
    case Op::Mul: return realResult(x * y);
    case Op::Div: return y == 0 ? Real{} : realResult(x / y);
    case Op::Eq: return realBool(x == y);
    case Op::Ne: return realBool(x != y);
    case Op::Lt: return realBool(x < y);
    case Op::Gt: return realBool(x > y);
    case Op::Le: return realBool(x <= y);
    case Op::Ge: return realBool(x >= y);
    default: return {};
  }
}

}  // namespace qd::vbs
