// The compiled form of a procedure body: a compact array of register instructions that
// the interpreter runs in one loop (runCode) instead of walking the tree. A procedure is
// compiled when it is first called; what the compiler cannot translate exactly runs as
// before: an expression or statement it does not know becomes one instruction that hands
// that node to the tree walker, and a body with On Error is not compiled at all.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/vbscript/ast.h"

namespace qd::vbs {

// Registers: below kTempBase a slot of the frame (read through the frame's slot pointers,
// so a ByRef parameter reaches the caller's variable), from kTempBase a temporary of the
// running call, from kConstBase a constant of the code.
constexpr uint16_t kTempBase = 0x4000;
constexpr uint16_t kConstBase = 0x8000;
constexpr uint16_t kNoRegister = 0xFFFF;
constexpr int kMaxTemps = 4;         // temporaries of one call (on the C++ stack)
constexpr int kMaxPendingCalls = 3;  // calls nested in the arguments of a call

enum class OpCode : uint8_t {
  Move,         // dst = a
  MoveLet,      // dst = a, an object's default value (the value of an assignment)
  Binary,       // dst = a <op> b
  Number,       // dst = expr (p), an operator tree over numbers: evaluated in registers by
                // the numeric path (Whole, Real), else by the tree walker; with a set, the
                // tree is local a <binop> whole-number literal b, done here for whole numbers
  GetGlobal,    // dst = the module variable of expr (p)
  Eval,         // dst = the tree walker's value of expr (p)
  Jump,         // to dst
  JumpIfFalse,  // to dst when a is false
  TestJump,     // to dst when (a <op> b) is false
  CallStart,    // a call of the module procedure procs[b] (expr p): checks, pushes its frame;
                // when the name now means something else, the tree walker makes the call
                // (its value into dst) and the code goes on at a
  ArgSet,       // argument dst of the call being set up = a copy of a
  ArgNumber,    // argument dst = the operator tree over numbers p, as Number
  ArgRef,       // argument dst refers to the frame slot a
  ArgRefVar,    // argument dst refers to the module variable or field of expr p
  ArgGlobal,    // argument dst = a copy of the module variable of expr p
  Call,         // runs the call of procs[b] set up; its value into dst (kNoRegister: dropped)
  Exec,         // the tree walker runs statement p; an Exit leaves the procedure
  Return,
};

// 16 bytes: the operation, three registers (or a register and a jump target) and the
// tree node the instruction came from (for the tree walker's hand-over and its operators).
struct Instr {
  OpCode op;
  Op binop = Op::Add;  // Binary, TestJump; CallStart: Not for a call statement
  uint16_t dst = kNoRegister;
  uint16_t a = kNoRegister;
  uint16_t b = kNoRegister;
  const void* p = nullptr;  // the Expr, Stmt or call expression the instruction stands for
};

struct CompiledCode {
  std::vector<Instr> code;
  std::vector<const Stmt*> lines;  // per instruction: the statement it belongs to (error positions)
  std::vector<Variant> constants;
  std::vector<const ProcDecl*> procs;  // the procedures calls were compiled for
  int temps = 0;
};

// The compiled body of proc, or null when it must run on the tree walker.
std::unique_ptr<const CompiledCode, CompiledCodeDeleter> compileBody(const ProcDecl& proc);

}  // namespace qd::vbs
