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
          const Variant* v = readableGlobal(*e.ref.global);
          return v ? fastFrom(*v) : FastNum{};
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
      if (const Variant* v = readableGlobal(*e.ref.global)) return fastFrom(*v);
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
        const Variant* v = readableGlobal(*e.ref.global);
        return v ? wholeFrom(*v) : Whole{};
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
    if (const Variant* v = readableGlobal(*index.ref.global)) i = wholeFrom(*v);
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
        const Variant* v = readableGlobal(*e.ref.global);
        return v ? realFrom(*v) : Real{};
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

// Each operator node of a numeric tree gets two evaluators made for its operator and the
// kinds of its two operands, so that running them tests nothing the tree already tells:
//  - whole: a node the compiler marked whole gives the general operators' results for
//    Integer and Long operands (Integer op Integer stays Integer while it fits), Empty for
//    anything else and for what the general path must decide (division by zero, a result
//    beyond Long);
//  - real: a node with a Double among its operands (or a `/`) gives the general
//    operators' Double results and comparisons. Two whole operands of another operator
//    keep their whole-number typing, which the general path decides; so do Mod and \,
//    which round Doubles.
enum class NumberSource : uint8_t { Literal, Local, Global, Node, Other };

struct NumberNodes {
  template <NumberSource S>
  [[gnu::always_inline]] static Whole whole(Interpreter& in, const Expr& e, Frame& f) {
    if constexpr (S == NumberSource::Literal) {
      return wholeFrom(e.value);
    } else if constexpr (S == NumberSource::Local) {
      return wholeFrom(*f.slots[e.ref.index]);
    } else if constexpr (S == NumberSource::Global) {
      const Variant* v = in.readableGlobal(*e.ref.global);
      return v ? wholeFrom(*v) : Whole{};
    } else if constexpr (S == NumberSource::Node) {
      return in.evalWhole(e, f);
    } else {
      return in.wholeOperand(e, f);
    }
  }

  template <NumberSource S>
  [[gnu::always_inline]] static Real real(Interpreter& in, const Expr& e, Frame& f) {
    if constexpr (S == NumberSource::Literal) {
      return realFrom(e.value);
    } else if constexpr (S == NumberSource::Local) {
      return realFrom(*f.slots[e.ref.index]);
    } else if constexpr (S == NumberSource::Global) {
      const Variant* v = in.readableGlobal(*e.ref.global);
      return v ? realFrom(*v) : Real{};
    } else {
      return in.realOperand(e, f);
    }
  }

  template <Op O>
  [[gnu::always_inline]] static Whole combineWhole(Whole a, Whole b) {
    int64_t x = a.v, y = b.v;
    bool bothInteger = a.type == VarType::Integer && b.type == VarType::Integer;
    if constexpr (O == Op::Add) return wholeResult(x + y, bothInteger);
    if constexpr (O == Op::Sub) return wholeResult(x - y, bothInteger);
    if constexpr (O == Op::Mul) return wholeResult(x * y, bothInteger);
    // Mod and \ divide in 32 bits, which is quicker than 64; -1 is done apart, as
    // INT32_MIN / -1 overflows.
    if constexpr (O == Op::Mod) return b.v == 0 ? Whole{} : wholeResult(b.v == -1 ? 0 : a.v % b.v, bothInteger);
    if constexpr (O == Op::IntDiv) return b.v == 0 ? Whole{} : wholeResult(b.v == -1 ? -x : a.v / b.v, bothInteger);
    if constexpr (O == Op::Eq) return wholeBool(x == y);
    if constexpr (O == Op::Ne) return wholeBool(x != y);
    if constexpr (O == Op::Lt) return wholeBool(x < y);
    if constexpr (O == Op::Gt) return wholeBool(x > y);
    if constexpr (O == Op::Le) return wholeBool(x <= y);
    if constexpr (O == Op::Ge) return wholeBool(x >= y);
    return {};  // Div and the others: not whole-number operators
  }

  template <Op O>
  [[gnu::always_inline]] static Real combineReal(double x, double y) {
    if constexpr (O == Op::Add) return realResult(x + y);
    if constexpr (O == Op::Sub) return realResult(x - y);
    if constexpr (O == Op::Mul) return realResult(x * y);
    if constexpr (O == Op::Div) return y == 0 ? Real{} : realResult(x / y);
    if constexpr (O == Op::Eq) return realBool(x == y);
    if constexpr (O == Op::Ne) return realBool(x != y);
    if constexpr (O == Op::Lt) return realBool(x < y);
    if constexpr (O == Op::Gt) return realBool(x > y);
    if constexpr (O == Op::Le) return realBool(x <= y);
    if constexpr (O == Op::Ge) return realBool(x >= y);
    return {};  // Mod, \ and the others: the general path
  }

  template <NumberSource A, NumberSource B, Op O>
  static Whole wholeBinary(Interpreter& in, const Expr& e, Frame& f) {
    Whole a = whole<A>(in, *e.a, f);
    if (!isWhole(a)) return {};
    Whole b = whole<B>(in, *e.b, f);
    if (!isWhole(b)) return {};
    return combineWhole<O>(a, b);
  }

  template <NumberSource A, NumberSource B, Op O>
  static Real realBinary(Interpreter& in, const Expr& e, Frame& f) {
    Real a = real<A>(in, *e.a, f);
    if (a.type == VarType::Empty) return {};
    Real b = real<B>(in, *e.b, f);
    if (b.type == VarType::Empty) return {};
    if (O != Op::Div && a.type != VarType::Double && b.type != VarType::Double) return {};
    return combineReal<O>(a.v, b.v);
  }

  template <NumberSource A>
  static Whole wholeNegate(Interpreter& in, const Expr& e, Frame& f) {
    Whole a = whole<A>(in, *e.a, f);
    if (!isWhole(a)) return {};
    return wholeResult(-int64_t(a.v), a.type == VarType::Integer);
  }

  template <NumberSource A>
  static Real realNegate(Interpreter& in, const Expr& e, Frame& f) {
    Real a = real<A>(in, *e.a, f);
    return a.type == VarType::Double ? realResult(-a.v) : Real{};
  }

  // Other operators (^, the logical ones), and trees that are not numeric: the general
  // path decides.
  static Whole noWhole(Interpreter&, const Expr&, Frame&) { return {}; }
  static Real noReal(Interpreter&, const Expr&, Frame&) { return {}; }
  static constexpr NumberFns kNone{&noWhole, &noReal};

  // The whole-number evaluator only where the compiler marked the node whole.
  template <NumberSource A, NumberSource B, Op O>
  static constexpr NumberFns kBinary{&wholeBinary<A, B, O>, &realBinary<A, B, O>};
  template <NumberSource A, NumberSource B, Op O>
  static constexpr NumberFns kRealBinary{&noWhole, &realBinary<A, B, O>};
  template <NumberSource A>
  static constexpr NumberFns kNegate{&wholeNegate<A>, &realNegate<A>};
  template <NumberSource A>
  static constexpr NumberFns kRealNegate{&noWhole, &realNegate<A>};

  static NumberSource sourceOf(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: return NumberSource::Literal;
      case ExprKind::Name:
        if (e.ref.kind == RefKind::Local) return NumberSource::Local;
        if (e.ref.kind == RefKind::Global) return NumberSource::Global;
        return NumberSource::Other;
      case ExprKind::Unary:
      case ExprKind::Binary: return e.whole ? NumberSource::Node : NumberSource::Other;
      default: return NumberSource::Other;
    }
  }

  template <NumberSource A, NumberSource B, Op O>
  static const NumberFns* binaryFns(bool whole) {
    return whole ? &kBinary<A, B, O> : &kRealBinary<A, B, O>;
  }

  template <NumberSource A, NumberSource B>
  static const NumberFns* forOperator(Op op, bool whole) {
    switch (op) {
      case Op::Add: return binaryFns<A, B, Op::Add>(whole);
      case Op::Sub: return binaryFns<A, B, Op::Sub>(whole);
      case Op::Mul: return binaryFns<A, B, Op::Mul>(whole);
      case Op::Div: return &kRealBinary<A, B, Op::Div>;
      case Op::Mod: return binaryFns<A, B, Op::Mod>(whole);
      case Op::IntDiv: return binaryFns<A, B, Op::IntDiv>(whole);
      case Op::Eq: return binaryFns<A, B, Op::Eq>(whole);
      case Op::Ne: return binaryFns<A, B, Op::Ne>(whole);
      case Op::Lt: return binaryFns<A, B, Op::Lt>(whole);
      case Op::Gt: return binaryFns<A, B, Op::Gt>(whole);
      case Op::Le: return binaryFns<A, B, Op::Le>(whole);
      case Op::Ge: return binaryFns<A, B, Op::Ge>(whole);
      default: return &kNone;
    }
  }

  template <NumberSource A>
  static const NumberFns* forRight(NumberSource b, Op op, bool whole) {
    switch (b) {
      case NumberSource::Literal: return forOperator<A, NumberSource::Literal>(op, whole);
      case NumberSource::Local: return forOperator<A, NumberSource::Local>(op, whole);
      case NumberSource::Global: return forOperator<A, NumberSource::Global>(op, whole);
      case NumberSource::Node: return forOperator<A, NumberSource::Node>(op, whole);
      default: return forOperator<A, NumberSource::Other>(op, whole);
    }
  }

  template <NumberSource A>
  static const NumberFns* forUnary(Op op, bool whole) {
    if (op != Op::Neg) return &kNone;
    return whole ? &kNegate<A> : &kRealNegate<A>;
  }

  static const NumberFns* choose(const Expr& e) {
    if (!e.numeric || (e.kind != ExprKind::Unary && e.kind != ExprKind::Binary)) return &kNone;
    NumberSource a = sourceOf(*e.a);
    if (e.kind == ExprKind::Unary) {
      switch (a) {
        case NumberSource::Literal: return forUnary<NumberSource::Literal>(e.op, e.whole);
        case NumberSource::Local: return forUnary<NumberSource::Local>(e.op, e.whole);
        case NumberSource::Global: return forUnary<NumberSource::Global>(e.op, e.whole);
        case NumberSource::Node: return forUnary<NumberSource::Node>(e.op, e.whole);
        default: return forUnary<NumberSource::Other>(e.op, e.whole);
      }
    }
    NumberSource b = sourceOf(*e.b);
    switch (a) {
      case NumberSource::Literal: return forRight<NumberSource::Literal>(b, e.op, e.whole);
      case NumberSource::Local: return forRight<NumberSource::Local>(b, e.op, e.whole);
      case NumberSource::Global: return forRight<NumberSource::Global>(b, e.op, e.whole);
      case NumberSource::Node: return forRight<NumberSource::Node>(b, e.op, e.whole);
      default: return forRight<NumberSource::Other>(b, e.op, e.whole);
    }
  }
};

const NumberFns* Interpreter::chooseNumberFns(const Expr& e) { return NumberNodes::choose(e); }

}  // namespace qd::vbs
