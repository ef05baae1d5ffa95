// Runs compiled procedure bodies (compiled_code.h): one loop over the instructions, the
// values in the frame's slots, in temporaries on this function's stack and in the code's
// constants. Calls of compiled procedures push their frames on the same frame storage as
// the tree walker, check the same limits in the same order, and bind their arguments as
// callScript does.
#include "platform/vbscript/compiled_code.h"

#include <new>

#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/interpreter_inline.h"

namespace qd::vbs {

void Interpreter::compile(const ProcDecl& proc) {
  proc.compileTried = true;
  if (compileEnabled_) proc.code = compileBody(proc);
}

// The procedure's body on the compiled tier when it compiles, else on the tree walker.
void Interpreter::runBody(const ProcDecl& proc, Frame& f) {
  if (!proc.compileTried) [[unlikely]]
    compile(proc);
  if (proc.code) runCode(*proc.code, f);
  else runBlock(proc.body, f);
}

// The value of a Number instruction's tree, as the tree walker computes it.
[[gnu::always_inline]] inline Variant Interpreter::numberTree(const Instr& in, Frame& f, const Variant* constants) {
  if (in.a != kNoRegister) {
    // local +/- whole-number literal: Integer widens to Long, Long to Double, as the
    // general operators do.
    const Variant& x = *f.slots[in.a];
    const Variant& k = constants[in.b - kConstBase];
    VarType t = x.Type();
    if (t == VarType::Integer || t == VarType::Long) {
      int64_t a = t == VarType::Integer ? x.AsInteger() : x.AsLong();
      int64_t b = k.Type() == VarType::Integer ? k.AsInteger() : k.AsLong();
      bool bothInteger = t == VarType::Integer && k.Type() == VarType::Integer;
      return toVariant(fastWhole(in.binop == Op::Add ? a + b : a - b, bothInteger));
    }
  }
  const Expr& e = *static_cast<const Expr*>(in.p);
  FastNum n = evalNumber(e, f);
  return n.ok() ? toVariant(n) : eval(e, f);
}

// An operator on values the number path does not cover. A default member may assign the
// variable a was read from: the operator sees the value read before it, as on the tree
// walker.
Variant Interpreter::generalOperator(const Expr& e, const Variant& a, const Variant& b) {
  if (a.IsObject() || b.IsObject()) {
    Variant ta = a;
    return applyOperator(e, ta, b);
  }
  return applyOperator(e, a, b);
}

namespace {

bool isTemp(uint16_t r) { return r >= kTempBase && r < kConstBase; }

bool compareWholes(Op op, int32_t x, int32_t y) {
  switch (op) {
    case Op::Eq: return x == y;
    case Op::Ne: return x != y;
    case Op::Lt: return x < y;
    case Op::Gt: return x > y;
    case Op::Le: return x <= y;
    default: return x >= y;
  }
}

// Temporaries of one call, constructed as many as the code uses.
struct Temps {
  explicit Temps(int n) : n(n) {
    for (int i = 0; i < n; ++i) new (&v()[i]) Variant();
  }
  ~Temps() {
    for (int i = 0; i < n; ++i) v()[i].~Variant();
  }
  Variant* v() { return reinterpret_cast<Variant*>(storage); }
  alignas(Variant) unsigned char storage[kMaxTemps * sizeof(Variant)];
  int n;
};

}  // namespace

// The rarer paths of runCode, out of its frame (which every level of a recursion keeps
// on the C++ stack).
void Interpreter::letObject(Variant& value, Variant& target, bool fromTemp) {
  // An object's default value; a temporary lets the object go before the variable
  // changes, as the tree walker's value dies before its store.
  Variant v = value.ValueOf();
  if (fromTemp) value.Clear();
  target = std::move(v);
}

void Interpreter::binaryGeneral(const Instr& in, Variant& a, Variant& b, Variant& target) {
  Variant value = generalOperator(*static_cast<const Expr*>(in.p), a, b);
  if (isTemp(in.b)) b.Clear();
  if (isTemp(in.a)) a.Clear();
  target = std::move(value);
}

void Interpreter::evalInto(const Expr& e, Frame& f, Variant& target) { target = eval(e, f); }

void Interpreter::callOnTree(const Expr& call, Frame& f, bool statement, Variant* target) {
  Variant r = evalCall(call, f, statement);
  if (target) *target = std::move(r);
}

// A module variable or field passed by reference, bound as callScript binds it.
void Interpreter::bindVariable(const Expr& a, Frame& f, Variant*& slot) {
  Variant* v = declaredVariable(a);
  if (!v) v = lvalue(a, f);
  if (v) slot = v;
  else *slot = eval(a, f);
}

// Runs the call whose frame CallStart pushed and whose arguments are bound.
Variant Interpreter::runPending(const ProcDecl& callee, Variant** slots) {
  Frame cf;
  cf.slots = slots;
  cf.proc = &callee;
  ++depth_;
  struct DepthGuard {
    int& d;
    ~DepthGuard() { --d; }
  } dg{depth_};
  CurrentFrame current(*this, cf);
  if (!callee.compileTried) [[unlikely]]
    compile(callee);
  if (callee.code) runCode(*callee.code, cf);
  else execBlock(callee.body, cf);
  return std::move(*slots[callee.resultSlot]);
}

void Interpreter::runCode(const CompiledCode& code, Frame& f) {
  // Frames of the calls being set up (their arguments being bound), innermost last.
  uint32_t pending[kMaxPendingCalls];
  int calls = 0;
  auto arg = [&](uint16_t k) -> Variant*& { return refs_[pending[calls - 1] + k]; };
  Temps temps(code.temps);
  Variant* const tv = temps.v();
  const Variant* const kv = code.constants.data();
  const Instr* const start = code.code.data();
  const Instr* pc = start;
  auto reg = [&](uint16_t r) -> Variant& {
    if (r < kTempBase) return *f.slots[r];
    if (r < kConstBase) return tv[r - kTempBase];
    return const_cast<Variant&>(kv[r - kConstBase]);
  };
  try {
    while (true) {
      const Instr& in = *pc++;
      switch (in.op) {
        case OpCode::Move: reg(in.dst) = reg(in.a); break;
        case OpCode::MoveLet: {
          Variant& v = reg(in.a);
          if (v.IsObject()) [[unlikely]] {
            letObject(v, reg(in.dst), isTemp(in.a));
          } else if (isTemp(in.a)) {
            // A temporary is moved: it is empty again when the statement ends.
            reg(in.dst) = std::move(v);
          } else {
            reg(in.dst) = v;
          }
          break;
        }
        case OpCode::Binary: {
          Variant& a = reg(in.a);
          Variant& b = reg(in.b);
          FastNum n = numberOperation(in.binop, fastFrom(a), fastFrom(b));
          if (n.ok()) {
            reg(in.dst) = toVariant(n);
            break;
          }
          binaryGeneral(in, a, b, reg(in.dst));
          break;
        }
        case OpCode::Number: reg(in.dst) = numberTree(in, f, kv); break;
        case OpCode::ArgNumber: *arg(in.dst) = numberTree(in, f, kv); break;
        case OpCode::GetGlobal: {
          const Expr& e = *static_cast<const Expr*>(in.p);
          if (const Variant* v = readableGlobal(*e.ref.global)) reg(in.dst) = *v;
          else evalInto(e, f, reg(in.dst));
          break;
        }
        case OpCode::Eval: evalInto(*static_cast<const Expr*>(in.p), f, reg(in.dst)); break;
        case OpCode::Jump: pc = start + in.dst; break;
        case OpCode::JumpIfFalse: {
          bool yes = reg(in.a).IsTrue();
          if (isTemp(in.a)) reg(in.a).Clear();
          if (!yes) pc = start + in.dst;
          break;
        }
        case OpCode::TestJump: {
          const Variant& a = in.a < kTempBase ? *f.slots[in.a] : reg(in.a);
          const Variant& b = in.b >= kConstBase ? kv[in.b - kConstBase] : reg(in.b);
          if (a.Type() == VarType::Integer && b.Type() == VarType::Integer) {
            // If n < 2: two Integers, compared here.
            if (!compareWholes(in.binop, a.AsInteger(), b.AsInteger())) pc = start + in.dst;
            break;
          }
          FastNum n = numberOperation(in.binop, fastFrom(a), fastFrom(b));
          bool yes = n.ok() ? n.i != 0 : generalOperator(*static_cast<const Expr*>(in.p), a, b).IsTrue();
          if (isTemp(in.b)) reg(in.b).Clear();
          if (isTemp(in.a)) reg(in.a).Clear();
          if (!yes) pc = start + in.dst;
          break;
        }
        case OpCode::CallStart: {
          const Expr& e = *static_cast<const Expr*>(in.p);
          const ProcDecl* proc = e.a->ref.global->proc;
          if (proc != code.procs[in.b]) [[unlikely]] {
            // The name now means another procedure (or none): the tree walker calls it.
            callOnTree(e, f, in.binop == Op::Not, in.dst != kNoRegister ? &reg(in.dst) : nullptr);
            pc = start + in.a;
            break;
          }
          // The checks and their order of callScript.
          if (depth_ >= maxDepth_) raise(err::OutOfStackSpace);
          char here;
          if (stackBase_ && static_cast<size_t>(stackBase_ - &here) > stackBudget_) raise(err::OutOfStackSpace);
          onStep();
          pending[calls++] = static_cast<uint32_t>(top_);
          Variant** slots;
          pushFrame(static_cast<size_t>(proc->frameSize), slots);
          if (!proc->implicitNames.empty()) bindImplicitNames(*proc, slots);
          break;
        }
        case OpCode::ArgSet:
          if (isTemp(in.a)) *arg(in.dst) = std::move(reg(in.a));
          else *arg(in.dst) = reg(in.a);
          break;
        case OpCode::ArgRef: arg(in.dst) = f.slots[in.a]; break;
        case OpCode::ArgRefVar: bindVariable(*static_cast<const Expr*>(in.p), f, arg(in.dst)); break;
        case OpCode::ArgGlobal: {
          const Expr& a = *static_cast<const Expr*>(in.p);
          if (const Variant* v = readableGlobal(*a.ref.global)) *arg(in.dst) = *v;
          else evalInto(a, f, *arg(in.dst));
          break;
        }
        case OpCode::Call: {
          // The frame CallStart pushed is the top one: the arguments' own calls are done.
          const ProcDecl& callee = *code.procs[in.b];
          uint32_t base = pending[calls - 1];
          Variant result = runPending(callee, &refs_[base]);
          --calls;
          popFrame(base, static_cast<size_t>(callee.frameSize));
          if (in.dst != kNoRegister) reg(in.dst) = std::move(result);
          break;
        }
        case OpCode::Exec:
          if (execStmt(*static_cast<const Stmt*>(in.p), f) != Flow::Normal) return;
          break;
        case OpCode::Return: return;
      }
    }
  } catch (...) {
    // As the tree walker unwinds: the frames of calls being set up and the temporaries
    // go first, then the statement that failed takes the error's position.
    while (calls > 0) {
      --calls;
      popFrame(pending[calls], top_ - pending[calls]);
    }
    for (int i = 0; i < code.temps; ++i) tv[i].Clear();
    if (const Stmt* s = code.lines[static_cast<size_t>(pc - 1 - start)]) recordPosition(*s);
    throw;
  }
}

}  // namespace qd::vbs
