// Translates a procedure body into register instructions (compiled_code.h). Every
// translation keeps the tree walker's order of evaluation and its operators; a node the
// translator does not know goes to the tree walker whole (Eval, Exec).
#include "platform/vbscript/compiled_code.h"

#include <algorithm>

#include "platform/vbscript/module.h"

namespace qd::vbs {
namespace {

bool hasOnError(const Block& block) {
  for (const auto& s : block) {
    if (s->kind == StmtKind::OnErrorResumeNext || s->kind == StmtKind::OnErrorGoto0) return true;
    for (const Block& inner : s->blocks)
      if (hasOnError(inner)) return true;
  }
  return false;
}

bool isModuleProcCall(const Expr& e) {
  return e.kind == ExprKind::Call && e.a->kind == ExprKind::Name && e.a->ref.kind == RefKind::Global &&
         e.a->ref.global->proc;
}

class BodyCompiler {
 public:
  BodyCompiler(const ProcDecl& proc, CompiledCode& out) : proc_(proc), out_(out) {}

  bool compile() {
    if (proc_.frameSize >= kTempBase || hasOnError(proc_.body)) return false;
    block(proc_.body);
    current_ = nullptr;
    emit({OpCode::Return});
    // A body without calls of script procedures runs as fast on the tree walker, which
    // the compiled code would only enter and leave.
    return ok_ && directCalls_ > 0 && out_.code.size() < kNoRegister && out_.constants.size() < kTempBase;
  }

 private:
  size_t emit(Instr in) {
    out_.code.push_back(in);
    out_.lines.push_back(current_);
    return out_.code.size() - 1;
  }
  uint16_t here() const { return static_cast<uint16_t>(out_.code.size()); }
  uint16_t temp() {
    int t = nextTemp_++;
    if (nextTemp_ > kMaxTemps) ok_ = false;
    out_.temps = std::max(out_.temps, nextTemp_);
    return static_cast<uint16_t>(kTempBase + t);
  }
  uint16_t constant(const Variant& v) {
    out_.constants.push_back(v);
    return static_cast<uint16_t>(kConstBase + out_.constants.size() - 1);
  }
  static bool isSlot(uint16_t r) { return r < kTempBase; }

  void block(const Block& b) {
    for (const auto& s : b) statement(*s);
  }

  void statement(const Stmt& s) {
    current_ = &s;
    nextTemp_ = 0;
    switch (s.kind) {
      case StmtKind::Assign: {
        const Expr& t = *s.target;
        if (t.kind != ExprKind::Name || t.ref.kind != RefKind::Local || !s.appendParts.empty()) break;
        uint16_t slot = static_cast<uint16_t>(t.ref.index);
        const Expr& v = *s.value;
        // An operator's result is never an object: it goes straight into the variable,
        // after both operands are read.
        if (v.kind == ExprKind::Binary || v.kind == ExprKind::Unary) {
          expr(v, slot);
        } else {
          uint16_t r = expr(v);
          emit({OpCode::MoveLet, Op::Add, slot, r});
        }
        return;
      }
      case StmtKind::If: {
        std::vector<size_t> toEnd;
        for (size_t i = 0; i < s.conds.size(); ++i) {
          current_ = &s;
          nextTemp_ = 0;
          size_t test = condition(*s.conds[i]);
          block(s.blocks[i]);
          if (i + 1 < s.blocks.size()) toEnd.push_back(emit({OpCode::Jump}));
          out_.code[test].dst = here();
        }
        if (s.blocks.size() > s.conds.size()) block(s.blocks.back());
        for (size_t j : toEnd) out_.code[j].dst = here();
        return;
      }
      case StmtKind::Call:
        if (isModuleProcCall(*s.target)) {
          call(*s.target, kNoRegister, true);
          return;
        }
        break;
      case StmtKind::Exit:
        // Exit Do or For outside a loop leaves the procedure, as on the tree walker.
        emit({OpCode::Return});
        return;
      case StmtKind::Const:
      case StmtKind::Nop: return;
      case StmtKind::Dim:
        if (std::none_of(s.items.begin(), s.items.end(), [](const DimItem& d) { return d.isArray; })) return;
        break;
      default: break;
    }
    Instr in{OpCode::Exec};
    in.p = &s;
    emit(in);
  }

  // Emits the test of an If branch; returns the jump to patch with the next branch.
  size_t condition(const Expr& c) {
    if (c.kind == ExprKind::Binary && isComparison(c.op) && isLeaf(*c.a) && isLeaf(*c.b)) {
      uint16_t a = expr(*c.a), b = expr(*c.b);
      Instr in{OpCode::TestJump, c.op, 0, a, b};
      in.p = &c;
      return emit(in);
    }
    uint16_t r = expr(c);
    return emit({OpCode::JumpIfFalse, Op::Add, 0, r});
  }

  static bool isComparison(Op op) { return op >= Op::Eq && op <= Op::Ge; }
  static bool isLeaf(const Expr& e) {
    return e.kind == ExprKind::Literal || (e.kind == ExprKind::Name && e.ref.kind == RefKind::Local);
  }

  // The register holding the value of e (a slot or constant read in place, or a temporary),
  // or `want` when given.
  uint16_t expr(const Expr& e, uint16_t want = kNoRegister) {
    switch (e.kind) {
      case ExprKind::Literal: return into(constant(e.value), want);
      case ExprKind::Paren: return expr(*e.a, want);
      case ExprKind::Name:
        if (e.ref.kind == RefKind::Local) return into(static_cast<uint16_t>(e.ref.index), want);
        if (e.ref.kind == RefKind::Global && !e.ref.global->proc) {
          Instr in{OpCode::GetGlobal, Op::Add, want == kNoRegister ? temp() : want};
          in.p = &e;
          emit(in);
          return in.dst;
        }
        break;
      case ExprKind::Binary:
      case ExprKind::Unary:
        if (e.numeric) {
          Instr in{OpCode::Number, e.op, want == kNoRegister ? temp() : want};
          in.p = &e;
          localPlusWhole(e, in);
          emit(in);
          return in.dst;
        }
        if (e.kind == ExprKind::Unary) break;
        {
          int mark = nextTemp_;
          uint16_t a = expr(*e.a);
          // The tree walker reads the left variable after the right side only when the right
          // side is a literal or a variable; otherwise it holds the value read first.
          if (isSlot(a) && !e.pureRight) {
            uint16_t t = temp();
            emit({OpCode::Move, Op::Add, t, a});
            a = t;
          }
          uint16_t b = expr(*e.b);
          nextTemp_ = mark;
          Instr in{OpCode::Binary, e.op, want == kNoRegister ? temp() : want, a, b};
          in.p = &e;
          emit(in);
          return in.dst;
        }
      case ExprKind::Call:
        if (isModuleProcCall(e)) {
          uint16_t d = want == kNoRegister ? temp() : want;
          call(e, d, false);
          return d;
        }
        break;
      default: break;
    }
    Instr in{OpCode::Eval, Op::Add, want == kNoRegister ? temp() : want};
    in.p = &e;
    emit(in);
    return in.dst;
  }

  // n - 1, i + 2: a local and an Integer or Long literal added or subtracted; the
  // instruction then has the local in a, the literal in b and the operator in binop.
  void localPlusWhole(const Expr& e, Instr& in) {
    if (e.kind != ExprKind::Binary || (e.op != Op::Add && e.op != Op::Sub)) return;
    if (e.a->kind != ExprKind::Name || e.a->ref.kind != RefKind::Local || e.b->kind != ExprKind::Literal) return;
    VarType t = e.b->value.Type();
    if (t != VarType::Integer && t != VarType::Long) return;
    in.binop = e.op;
    in.a = static_cast<uint16_t>(e.a->ref.index);
    in.b = constant(e.b->value);
  }

  uint16_t into(uint16_t r, uint16_t want) {
    if (want == kNoRegister || want == r) return r;
    emit({OpCode::Move, Op::Add, want, r});
    return want;
  }

  // A call of a module procedure, its arguments passed as the tree walker passes them.
  void call(const Expr& e, uint16_t dst, bool statement) {
    const ProcDecl& callee = *e.a->ref.global->proc;
    bool direct = e.args.size() == callee.params.size() && pending_ < kMaxPendingCalls;
    for (size_t i = 0; direct && i < e.args.size(); ++i) {
      const Expr& a = *e.args[i];
      // An array element passed by reference is copied in and written back: tree walker.
      if (!callee.params[i].byVal && !a.numeric && a.kind == ExprKind::Call && a.a->kind == ExprKind::Name &&
          !a.args.empty())
        direct = false;
    }
    if (!direct) {
      // The tree walker makes the call: as a statement, the statement is run.
      Instr in{statement ? OpCode::Exec : OpCode::Eval, Op::Add, dst == kNoRegister && !statement ? temp() : dst};
      in.p = statement ? static_cast<const void*>(current_) : &e;
      emit(in);
      return;
    }
    ++directCalls_;
    out_.procs.push_back(&callee);
    Instr start{OpCode::CallStart};
    start.p = &e;
    start.dst = dst;
    uint16_t procIndex = static_cast<uint16_t>(out_.procs.size() - 1);
    start.b = procIndex;
    start.binop = statement ? Op::Not : Op::Add;  // the tree walker's call as a statement or a value
    size_t startAt = emit(start);
    ++pending_;
    for (size_t i = 0; i < e.args.size(); ++i) {
      const Expr& a = *e.args[i];
      int mark = nextTemp_;
      uint16_t k = static_cast<uint16_t>(i);
      bool variable = a.kind == ExprKind::Name &&
                      (a.ref.kind == RefKind::Local || a.ref.kind == RefKind::Global || a.ref.kind == RefKind::Field);
      if (a.numeric) {
        Instr in{OpCode::ArgNumber, Op::Add, k};
        in.p = &a;
        localPlusWhole(a, in);
        emit(in);
      } else if (a.kind == ExprKind::Literal) {
        emit({OpCode::ArgSet, Op::Add, k, expr(a)});
      } else if (!callee.params[i].byVal && variable) {
        if (a.ref.kind == RefKind::Local) {
          emit({OpCode::ArgRef, Op::Add, k, static_cast<uint16_t>(a.ref.index)});
        } else {
          Instr in{OpCode::ArgRefVar, Op::Add, k};
          in.p = &a;
          emit(in);
        }
      } else if (callee.params[i].byVal && a.kind == ExprKind::Name && a.ref.kind == RefKind::Global) {
        Instr in{OpCode::ArgGlobal, Op::Add, k};
        in.p = &a;
        emit(in);
      } else {
        emit({OpCode::ArgSet, Op::Add, k, expr(a)});
      }
      nextTemp_ = mark;
    }
    --pending_;
    emit({OpCode::Call, Op::Add, dst, kNoRegister, procIndex});
    out_.code[startAt].a = here();
  }

  const ProcDecl& proc_;
  CompiledCode& out_;
  const Stmt* current_ = nullptr;
  int nextTemp_ = 0;
  int pending_ = 0;
  int directCalls_ = 0;
  bool ok_ = true;
};

}  // namespace

void CompiledCodeDeleter::operator()(const CompiledCode* code) const { delete code; }

std::unique_ptr<const CompiledCode, CompiledCodeDeleter> compileBody(const ProcDecl& proc) {
  auto code = std::make_unique<CompiledCode>();
  if (!BodyCompiler(proc, *code).compile()) return nullptr;
  return std::unique_ptr<const CompiledCode, CompiledCodeDeleter>(code.release());
}

}  // namespace qd::vbs
