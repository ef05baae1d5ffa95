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
// Each node gets an evaluator made for its operator and the kinds of its two operands,
// so that running it tests nothing the tree already tells.
enum class WholeSource : uint8_t { Literal, Local, Global, Node, Other };

struct WholeNodes {
  template <WholeSource S>
  [[gnu::always_inline]] static Whole operand(Interpreter& in, const Expr& e, Frame& f) {
    if constexpr (S == WholeSource::Literal) {
      return wholeFrom(e.value);
    } else if constexpr (S == WholeSource::Local) {
      return wholeFrom(*f.slots[e.ref.index]);
    } else if constexpr (S == WholeSource::Global) {
      const Global& g = *e.ref.global;
      if (!g.proc && (g.declared || !in.module_.optionExplicit)) return wholeFrom(g.value);
      return {};
    } else if constexpr (S == WholeSource::Node) {
      return in.evalWhole(e, f);
    } else {
      return in.wholeOperand(e, f);
    }
  }

  template <Op O>
  [[gnu::always_inline]] static Whole combine(Whole a, Whole b) {
    int64_t x = a.v, y = b.v;
    bool bothInteger = a.type == VarType::Integer && b.type == VarType::Integer;
    if constexpr (O == Op::Add) return wholeResult(x + y, bothInteger);
    if constexpr (O == Op::Sub) return wholeResult(x - y, bothInteger);
    if constexpr (O == Op::Mul) return wholeResult(x * y, bothInteger);
    if constexpr (O == Op::Mod) return y == 0 ? Whole{} : wholeResult(x % y, bothInteger);
    if constexpr (O == Op::IntDiv) return y == 0 ? Whole{} : wholeResult(x / y, bothInteger);
    if constexpr (O == Op::Eq) return wholeBool(x == y);
    if constexpr (O == Op::Ne) return wholeBool(x != y);
    if constexpr (O == Op::Lt) return wholeBool(x < y);
    if constexpr (O == Op::Gt) return wholeBool(x > y);
    if constexpr (O == Op::Le) return wholeBool(x <= y);
    if constexpr (O == Op::Ge) return wholeBool(x >= y);
  }

  template <WholeSource A, WholeSource B, Op O>
  static Whole binary(Interpreter& in, const Expr& e, Frame& f) {
    Whole a = operand<A>(in, *e.a, f);
    if (!isWhole(a)) return {};
    Whole b = operand<B>(in, *e.b, f);
    if (!isWhole(b)) return {};
    return combine<O>(a, b);
  }

  template <WholeSource A>
  static Whole negate(Interpreter& in, const Expr& e, Frame& f) {
    Whole a = operand<A>(in, *e.a, f);
    if (!isWhole(a)) return {};
    return wholeResult(-int64_t(a.v), a.type == VarType::Integer);
  }

  // Other operators (^, the logical ones): the general path decides.
  static Whole notApplicable(Interpreter&, const Expr&, Frame&) { return {}; }

  static WholeSource sourceOf(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: return WholeSource::Literal;
      case ExprKind::Name:
        if (e.ref.kind == RefKind::Local) return WholeSource::Local;
        if (e.ref.kind == RefKind::Global) return WholeSource::Global;
        return WholeSource::Other;
      case ExprKind::Unary:
      case ExprKind::Binary: return e.whole ? WholeSource::Node : WholeSource::Other;
      default: return WholeSource::Other;
    }
  }

  template <WholeSource A, WholeSource B>
  static WholeFn forOperator(Op op) {
    switch (op) {
      case Op::Add: return &binary<A, B, Op::Add>;
      case Op::Sub: return &binary<A, B, Op::Sub>;
      case Op::Mul: return &binary<A, B, Op::Mul>;
      case Op::Mod: return &binary<A, B, Op::Mod>;
      case Op::IntDiv: return &binary<A, B, Op::IntDiv>;
      case Op::Eq: return &binary<A, B, Op::Eq>;
      case Op::Ne: return &binary<A, B, Op::Ne>;
      case Op::Lt: return &binary<A, B, Op::Lt>;
      case Op::Gt: return &binary<A, B, Op::Gt>;
      case Op::Le: return &binary<A, B, Op::Le>;
      case Op::Ge: return &binary<A, B, Op::Ge>;
      default: return &notApplicable;
    }
  }

  template <WholeSource A>
  static WholeFn forRight(WholeSource b, Op op) {
    switch (b) {
      case WholeSource::Literal: return forOperator<A, WholeSource::Literal>(op);
      case WholeSource::Local: return forOperator<A, WholeSource::Local>(op);
      case WholeSource::Global: return forOperator<A, WholeSource::Global>(op);
      case WholeSource::Node: return forOperator<A, WholeSource::Node>(op);
      default: return forOperator<A, WholeSource::Other>(op);
    }
  }

  template <WholeSource A>
  static WholeFn forUnary(Op op) {
    return op == Op::Neg ? &negate<A> : &notApplicable;
  }

  static WholeFn choose(const Expr& e) {
    WholeSource a = sourceOf(*e.a);
    if (e.kind == ExprKind::Unary) {
      switch (a) {
        case WholeSource::Literal: return forUnary<WholeSource::Literal>(e.op);
        case WholeSource::Local: return forUnary<WholeSource::Local>(e.op);
        case WholeSource::Global: return forUnary<WholeSource::Global>(e.op);
        case WholeSource::Node: return forUnary<WholeSource::Node>(e.op);
        default: return forUnary<WholeSource::Other>(e.op);
      }
    }
    WholeSource b = sourceOf(*e.b);
    switch (a) {
      case WholeSource::Literal: return forRight<WholeSource::Literal>(b, e.op);
      case WholeSource::Local: return forRight<WholeSource::Local>(b, e.op);
      case WholeSource::Global: return forRight<WholeSource::Global>(b, e.op);
      case WholeSource::Node: return forRight<WholeSource::Node>(b, e.op);
      default: return forRight<WholeSource::Other>(b, e.op);
    }
  }
};

WholeFn Interpreter::wholeEvaluator(const Expr& e) {
  if (!e.whole || (e.kind != ExprKind::Unary && e.kind != ExprKind::Binary)) return &WholeNodes::notApplicable;
  return WholeNodes::choose(e);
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
