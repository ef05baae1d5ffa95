// Inline helpers shared by the interpreter's files: the numeric path's operations on
// FastNum values, and reading an operand in place. They sit on the hot paths of
// expressions, assignments and calls, so every file that uses them gets them inline.
// The number operations are static, as they were when they were local to one file: the
// compiler then generates the same code for their callers as it did there.
#pragma once

#include <cmath>

#include "platform/vbscript/interpreter.h"

namespace qd::vbs {

[[gnu::always_inline]] static inline FastNum fastWhole(int64_t r, bool bothInteger) {
  FastNum n;
  if (bothInteger && r >= INT16_MIN && r <= INT16_MAX) {
    n.type = VarType::Integer;
    n.i = static_cast<int32_t>(r);
  } else if (r >= INT32_MIN && r <= INT32_MAX) {
    n.type = VarType::Long;
    n.i = static_cast<int32_t>(r);
  } else {
    n.type = VarType::Double;
    n.d = static_cast<double>(r);
  }
  return n;
}

[[gnu::always_inline]] static inline FastNum fastDoubleResult(double r) {
  FastNum n;
  if (std::isfinite(r)) {
    n.type = VarType::Double;
    n.d = r;
  }
  return n;
}

[[gnu::always_inline]] static inline FastNum fastBool(bool b) {
  FastNum n;
  n.type = VarType::Boolean;
  n.i = b;
  return n;
}

// A comparison of two numbers of one kind; not applicable for other operators.
template <class T>
[[gnu::always_inline]] static inline FastNum compareNumbers(Op op, T x, T y) {
  switch (op) {
    case Op::Eq: return fastBool(x == y);
    case Op::Ne: return fastBool(x != y);
    case Op::Lt: return fastBool(x < y);
    case Op::Gt: return fastBool(x > y);
    case Op::Le: return fastBool(x <= y);
    case Op::Ge: return fastBool(x >= y);
    default: return {};
  }
}

// An arithmetic or comparison operator on two numbers, with the general operators' result
// types; not applicable (Empty) for other operands and for what can fail (division by
// zero, overflow of \), which the general operators then raise.
[[gnu::always_inline]] static inline FastNum numberOperation(Op op, FastNum a, FastNum b) {
  // Integer and Long (2 and 3) in one unsigned comparison each: the common case first.
  static_assert(int(VarType::Integer) == 2 && int(VarType::Long) == 3);
  bool wholeA = unsigned(a.type) - 2u < 2u, wholeB = unsigned(b.type) - 2u < 2u;
  if (wholeA && wholeB) {
    int32_t x = a.i, y = b.i;
    bool bothInteger = a.type == VarType::Integer && b.type == VarType::Integer;
    switch (op) {
      case Op::Add: return fastWhole(int64_t(x) + y, bothInteger);
      case Op::Sub: return fastWhole(int64_t(x) - y, bothInteger);
      case Op::Mul: return fastWhole(int64_t(x) * y, bothInteger);
      case Op::Div: return y == 0 ? FastNum{} : fastDoubleResult(double(x) / y);
      case Op::Mod: return y == 0 ? FastNum{} : fastWhole(y == -1 ? 0 : x % y, bothInteger);
      case Op::IntDiv: return y == 0 || (y == -1 && x == INT32_MIN) ? FastNum{} : fastWhole(x / y, bothInteger);
      default: return compareNumbers(op, x, y);
    }
  }
  if (!a.ok() || !b.ok() || a.type == VarType::Boolean || b.type == VarType::Boolean) return {};
  double x = a.type == VarType::Double ? a.d : a.i;
  double y = b.type == VarType::Double ? b.d : b.i;
  switch (op) {
    case Op::Add: return fastDoubleResult(x + y);
    case Op::Sub: return fastDoubleResult(x - y);
    case Op::Mul: return fastDoubleResult(x * y);
    case Op::Div: return y == 0 ? FastNum{} : fastDoubleResult(x / y);
    default: return compareNumbers(op, x, y);  // Mod and \ round Doubles: the general path
  }
}

[[gnu::always_inline]] static inline FastNum fastFrom(const Variant& v) {
  FastNum n;
  switch (v.Type()) {
    case VarType::Integer:
      n.type = VarType::Integer;
      n.i = v.AsInteger();
      break;
    case VarType::Long:
      n.type = VarType::Long;
      n.i = v.AsLong();
      break;
    case VarType::Double:
      n.type = VarType::Double;
      n.d = v.AsDouble();
      break;
    default: n.d = 0; break;  // not a number: Empty
  }
  return n;
}

static inline Variant toVariant(FastNum n) {
  switch (n.type) {
    case VarType::Integer: return Variant(static_cast<int16_t>(n.i));
    case VarType::Long: return Variant(n.i);
    case VarType::Boolean: return Variant(n.i != 0);
    default: return Variant(n.d);
  }
}

// The numeric path: whole numbers first (one register, no Doubles), then every number
// type. Both read the same variables and call nothing, so trying twice changes nothing.
[[gnu::always_inline]] inline FastNum Interpreter::evalNumber(const Expr& e, Frame& f) {
  if (e.whole) {
    Whole w = evalWhole(e, f);
    if (w.type != VarType::Empty) {
      FastNum n;
      n.type = w.type;
      n.i = w.v;
      return n;
    }
  }
  Real r = evalReal(e, f);
  if (r.type == VarType::Double) {
    FastNum n;
    n.type = VarType::Double;
    n.d = r.v;
    return n;
  }
  if (r.type == VarType::Boolean) return fastBool(r.v != 0);
  return generalNumber(e, f);
}

// The call of a procedure of the module is the common case: it goes straight to the
// call, without the frame of the general function.
inline Variant Interpreter::evalCall(const Expr& e, Frame& f, bool statement) {
  const Expr& t = *e.a;
  if (t.kind == ExprKind::Name && t.ref.kind == RefKind::Global && t.ref.global->proc)
    return callScript(*t.ref.global->proc, nullptr, e.args, f);
  return evalCallGeneral(e, f, statement);
}

// The value of the right side of an assignment (Let): the numeric path when it applies,
// an object's default value otherwise.
[[gnu::always_inline]] inline Variant Interpreter::letValue(const Expr& e, Frame& f) {
  if (e.numeric) {
    FastNum n = evalNumber(e, f);
    if (n.ok()) return toVariant(n);
  } else if (e.kind == ExprKind::Name) {
    const Variant* v = e.ref.kind == RefKind::Local ? f.slots[e.ref.index] : variableValue(e, f);
    if (v && !v->IsObject()) return *v;
  }
  // Fib(n - 1) + Fib(n - 2): the operator directly, without the general dispatch.
  Variant v = e.kind == ExprKind::Binary ? evalBinary(e, f) : eval(e, f);
  if (v.IsObject()) v = v.ValueOf();
  return v;
}

// The value of a declared module variable, or null when the name is something else.
static inline Variant* declaredVariable(const Expr& name) {
  if (name.ref.kind != RefKind::Global) return nullptr;
  Global& g = *name.ref.global;
  return g.declared && !g.proc && !g.cls ? &g.value : nullptr;
}

// A local or module variable named by e, to be read in place where eval(e) would copy it;
// null for other expressions and for names whose reading runs code or raises an error.
inline const Variant* Interpreter::readVariable(const Expr& e, Frame& f) const {
  if (e.kind != ExprKind::Name) return nullptr;
  if (e.ref.kind == RefKind::Local) return f.slots[e.ref.index];
  if (e.ref.kind == RefKind::Global) return readableGlobal(*e.ref.global);
  return nullptr;
}

// The most common statement: a variable or an array element takes a value. The common
// shapes skip the general assignment's dispatch but keep its order of evaluation
// (value, then variable, then subscripts).
[[gnu::always_inline]] inline void Interpreter::runAssign(const Stmt& s, Frame& f) {
  const Expr& t = *s.target;
  // A number computed in registers goes straight to the variable.
  if (s.value->numeric) {
    if (t.kind == ExprKind::Name) {
      FastNum n = evalNumber(*s.value, f);
      if (n.ok()) {
        Variant* var = t.ref.kind == RefKind::Local ? f.slots[t.ref.index] : declaredVariable(t);
        if (var) {
          *var = toVariant(n);
          return;
        }
      }
    } else if (t.kind == ExprKind::Call && storeElement(s, f)) {
      return;
    }
  }
  // Other targets (a property of Me, an undeclared name under Option Explicit) compute
  // the number again: the tree calls nothing, so the value is the same.
  if (t.kind == ExprKind::Name && s.appendParts.empty()) {
    // A local or a declared module variable (Fib = Fib(n - 1) + Fib(n - 2),
    // s = Mix(s, i, 7)): the value, then the store. Both places never move.
    Variant* var = t.ref.kind == RefKind::Local ? f.slots[t.ref.index] : declaredVariable(t);
    if (var) {
      Variant v = letValue(*s.value, f);
      *var = std::move(v);
      return;
    }
  }
  assignStatement(s, f);
}

// The statements of a block in order. Under On Error Resume Next an error goes to Err
// and the next statement runs. Inline in the loops and calls that run a body again and
// again; execBlock is the same for everyone else.
[[gnu::always_inline]] inline Flow Interpreter::runBlock(const Block& block, Frame& f) {
  for (const auto& sp : block) {
    const Stmt& s = *sp;
    f.stmt = &s;
    Flow flow;
    try {
      if (s.kind == StmtKind::Assign) {
        runAssign(s, f);
        continue;
      }
      flow = s.kind == StmtKind::If ? execIf(s, f) : execStmt(s, f);
    } catch (const AutomationError&) {
      if (handleError(s, f)) continue;
      throw;
    } catch (const std::bad_alloc&) {
      if (handleError(s, f)) continue;
      throw;
    } catch (...) {
      recordPosition(s);
      throw;
    }
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

// A variable or literal operand is read in place instead of copied.
inline const Variant& Interpreter::operand(const Expr& e, Frame& f, Variant& tmp) {
  if (e.kind == ExprKind::Literal) return e.value;
  if (e.kind == ExprKind::Name) {
    if (e.ref.kind == RefKind::Local) return *f.slots[e.ref.index];
    if (e.ref.kind == RefKind::Global) {
      if (const Variant* v = readableGlobal(*e.ref.global)) return *v;
    }
  }
  tmp = e.kind == ExprKind::Call ? evalCall(e, f, false) : eval(e, f);
  return tmp;
}

}  // namespace qd::vbs
