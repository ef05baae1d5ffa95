// Expressions: evaluation by kind, names, conditions and operators. Arithmetic and
// comparisons over plain numbers take the numeric path (interpreter_numeric.cpp) first.
#include "platform/regexp/regexp.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/interpreter_inline.h"

namespace qd::vbs {

Variant Interpreter::eval(const Expr& e, Frame& f) {
  switch (e.kind) {
    case ExprKind::Literal: return e.value;
    case ExprKind::Name: return evalName(e, f);
    case ExprKind::Paren: return eval(*e.a, f);
    case ExprKind::Binary: return evalBinary(e, f);
    case ExprKind::Unary: {
      if (e.numeric) {
        FastNum n = evalNumber(e, f);
        if (n.ok()) return toVariant(n);
      }
      Variant v = eval(*e.a, f);
      return e.op == Op::Neg ? OpNeg(v) : OpNot(v);
    }
    case ExprKind::Call: return evalCall(e, f, false);
    case ExprKind::Member: return callMember(e, nullptr, f, InvokeKind::GetOrMethod);
    case ExprKind::Missing: return Variant::Missing();
    case ExprKind::Me: return Variant(static_cast<Object*>(f.me));
    case ExprKind::New: {
      // The language's own class, even when the script has a class of that name.
      if (EqualsAsciiNoCase(e.name, "RegExp")) return Variant(Ref<Object>(new qd::RegExp));
      const Global& g = *e.ref.global;
      if (g.cls) return Variant(newInstance(*g.cls));
      raise(err::ClassNotDefined, e.name);
    }
  }
  return Variant();
}

Variant Interpreter::evalName(const Expr& e, Frame& f) {
  switch (e.ref.kind) {
    case RefKind::Local: return *f.slots[e.ref.index];
    case RefKind::Global: {
      Global& g = *e.ref.global;
      if (g.proc) {
        static const std::vector<ExprPtr> none;
        return callScript(*g.proc, nullptr, none, f);
      }
      if (!g.declared && module_.optionExplicit) raise(err::VariableUndefined, e.name);
      return g.value;
    }
    case RefKind::Field: return f.me->fields()[e.ref.index];
    case RefKind::Method: return callClassMember(*f.me, e.ref.index, InvokeKind::GetOrMethod, nullptr, f, nullptr);
    case RefKind::Builtin: {
      static const std::vector<ExprPtr> none;
      checkBuiltinUse(*e.ref.builtin, false);
      return callBuiltin(*e.ref.builtin, none, f);
    }
    default: raise(err::VariableUndefined, e.name);
  }
}

Variant Interpreter::checkedString(Variant v) {
  if (v.IsString()) ctx_.checkStringLength(v.AsString().size());
  return v;
}

// The truth of an If, While or Until condition.
bool Interpreter::evalCondition(const Expr& e, Frame& f) {
  if (e.numeric) {
    FastNum n = evalNumber(e, f);
    if (n.type == VarType::Boolean) return n.i != 0;
    if (n.ok()) return n.type == VarType::Double ? n.d != 0 : n.i != 0;
  }
  return eval(e, f).IsTrue();
}

Variant Interpreter::evalBinary(const Expr& e, Frame& f) {
  if (e.numeric) {
    FastNum n = evalNumber(e, f);
    if (n.ok()) return toVariant(n);
  }
  if (e.a->kind == ExprKind::Call && e.b->kind == ExprKind::Call) {
    // Fib(n - 1) + Fib(n - 2): each result is held as it comes back.
    Variant ta = evalCall(*e.a, f, false);
    Variant tb = evalCall(*e.b, f, false);
    FastNum n = numberOperation(e.op, fastFrom(ta), fastFrom(tb));
    if (n.ok()) return toVariant(n);
    return applyOperator(e, ta, tb);
  }
  // The left side is read in place only when the right side cannot change it.
  Variant ta, tb;
  const Variant& a = e.pureRight ? operand(*e.a, f, ta)
                                 : (ta = e.a->kind == ExprKind::Call ? evalCall(*e.a, f, false) : eval(*e.a, f));
  const Variant& b = operand(*e.b, f, tb);
  // Numbers read from calls, Me members and the like: the same operators as the numeric path.
  FastNum n = numberOperation(e.op, fastFrom(a), fastFrom(b));
  if (n.ok()) return toVariant(n);
  // An object operand's default member runs script code that may assign the variable
  // the left side was read from; the operator sees the value read before it.
  if (&a != &ta && (a.IsObject() || b.IsObject())) {
    ta = a;
    return applyOperator(e, ta, b);
  }
  return applyOperator(e, a, b);
}

Variant Interpreter::applyOperator(const Expr& e, const Variant& a, const Variant& b) {
  switch (e.op) {
    case Op::Add:
      if (a.IsString() && b.IsString()) ctx_.checkStringLength(a.AsString().size() + b.AsString().size());
      return checkedString(OpAdd(a, b));
    case Op::Sub: return OpSub(a, b);
    case Op::Mul: return OpMul(a, b);
    case Op::Div: return OpDiv(a, b);
    case Op::IntDiv: return OpIntDiv(a, b);
    case Op::Mod: return OpMod(a, b);
    case Op::Pow: return OpPow(a, b);
    case Op::Concat:
      // Two texts: the length is known before the result is built.
      if (a.IsString() && b.IsString()) ctx_.checkStringLength(a.AsString().size() + b.AsString().size());
      return checkedString(OpConcat(a, b));
    case Op::Eq: return OpEq(a, b, CompareMode::Binary, e.compareFlags);
    case Op::Ne: return OpNe(a, b, CompareMode::Binary, e.compareFlags);
    case Op::Lt: return OpLt(a, b, CompareMode::Binary, e.compareFlags);
    case Op::Gt: return OpGt(a, b, CompareMode::Binary, e.compareFlags);
    case Op::Le: return OpLe(a, b, CompareMode::Binary, e.compareFlags);
    case Op::Ge: return OpGe(a, b, CompareMode::Binary, e.compareFlags);
    case Op::Is: return Variant(OpIs(a, b));
    case Op::And: return OpAnd(a, b);
    case Op::Or: return OpOr(a, b);
    case Op::Xor: return OpXor(a, b);
    case Op::Eqv: return OpEqv(a, b);
    case Op::Imp: return OpImp(a, b);
    default: return Variant();
  }
}

}  // namespace qd::vbs
