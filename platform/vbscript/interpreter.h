// Runs compiled units: statements, expressions, procedure calls with by-reference
// arguments, late-bound calls into automation objects, On Error Resume Next, and the
// limits that stop a script (call depth, host step and time budget).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/automation/safe_array.h"
#include "platform/vbscript/ast.h"
#include "platform/vbscript/builtins.h"
#include "platform/vbscript/module.h"

namespace qd::vbs {

class ScriptObject;

// Thrown when the host's step or time budget runs out. Not an AutomationError, so
// On Error Resume Next cannot swallow it.
struct ScriptAborted : std::exception {
  const char* what() const noexcept override { return "script stopped by the host's limit"; }
};

// Thrown by a host object to end the script on purpose (WScript.Quit); not an error.
struct ScriptQuit : std::exception {
  explicit ScriptQuit(int code) : exitCode(code) {}
  int exitCode;
  const char* what() const noexcept override { return "script quit"; }
};

// Variables that Execute created inside one call of a procedure (names its own code
// never mentions); they live as long as the call.
using ExecuteLocals = std::deque<std::pair<std::string, Variant>>;

struct Frame {
  Variant** slots = nullptr;
  const ProcDecl* proc = nullptr;
  ScriptObject* me = nullptr;
  bool resumeNext = false;
  const Stmt* stmt = nullptr;
  Frame* home = this;                            // the procedure call's frame (Execute code runs in frames of its own)
  std::unique_ptr<ExecuteLocals> executeLocals;  // on the home frame, made by the first Execute
};

// How a call reaches the member a call site found: through the class table of a C++
// object (table), as a member of an object of a script class of this engine (script),
// or, with neither, through Object::Invoke.
struct MemberTarget {
  const MemberInfo* table = nullptr;
  ScriptObject* script = nullptr;
};

enum class Flow : uint8_t { Normal, ExitDo, ExitFor, ExitProc };

// A value on the numeric path: Integer, Long, Double or Boolean, small enough to travel
// in registers. Empty means the path does not apply and the general one must run.
struct FastNum {
  VarType type = VarType::Empty;
  union {
    int32_t i;
    double d;
  };
  bool ok() const { return type != VarType::Empty; }
};

// A whole number (Integer or Long) or the Boolean of a comparison of two, in one
// register: the numeric path's first try. Empty means it does not apply.
struct Whole {
  int32_t v = 0;
  VarType type = VarType::Empty;
};

// A number on the path of Double arithmetic: its value as a Double, and whether it is a
// whole number (Integer or Long) or a Double. Empty means the path does not apply.
struct Real {
  double v = 0;
  VarType type = VarType::Empty;
};

class Interpreter {
 public:
  explicit Interpreter(Module& module);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  Module& module() { return module_; }
  BuiltinContext& context() { return ctx_; }

  // Runs the top-level code of a compiled unit.
  void runUnit(const Unit& unit);
  // Evaluates a compiled module-level expression.
  Variant evalGlobal(const Expr& expr);
  // Calls a procedure with host arguments; by-reference parameters write into args.
  Variant callProcedure(const ProcDecl& proc, ScriptObject* me, std::span<Variant> args);
  // Creates an instance of a script class (runs Class_Initialize).
  Ref<Object> newInstance(const ClassDecl& cls);

  // Eval, Execute, ExecuteGlobal and GetRef: code compiled while the script runs, seeing
  // the variables of the calling procedure (ExecuteGlobal: module level only).
  Variant evalDynamic(std::string_view expression);
  void executeDynamic(std::string_view statements, bool global);
  Variant procedureRef(std::string_view name);

  // Limits. A step is a loop iteration or a call; zero means no limit.
  void setStepLimit(uint64_t steps) { stepLimit_ = steps; }
  void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
  void setMaxDepth(int depth) { maxDepth_ = depth; }
  // Longest string in bytes (error 14 beyond it) and most elements of an array (error 7);
  // zero means no limit.
  void setMaxStringLength(size_t bytes) { ctx_.maxStringLength = bytes; }
  void setMaxArrayElements(size_t elements) { maxArrayElements_ = elements; }
  // Whether procedures called from now on are compiled (compiled_code.h) or always walked
  // as trees (the default); both run every script alike (tests compare them).
  void setCompiledTier(bool on) { compileEnabled_ = on; }

  // Where the last error that left a statement was raised (1-based), 0 when unknown.
  int errorLine() const { return errorLine_; }
  int errorColumn() const { return errorCol_; }
  // The name the last error raised here was about (a host's message shows it), when
  // the error stopping the script is that one.
  std::string errorName(int32_t number) const { return number == errorNameNumber_ ? errorName_ : std::string(); }
  void clearErrorPosition() {
    errorLine_ = errorCol_ = 0;
    positioned_ = false;
    errorName_.clear();
    errorNameNumber_ = 0;
  }

  // Shared flag telling objects of script classes whether their code still exists.
  const std::shared_ptr<bool>& aliveToken() const { return alive_; }

  // Entry from a host call into the script: starts the clocks of the limits.
  struct Entry {
    explicit Entry(Interpreter& in);
    ~Entry();
    Interpreter& in;
    bool outer;
  };

 private:
  friend class ScriptObject;
  friend struct NumberNodes;

  Flow execBlock(const Block& block, Frame& f);
  Flow runBlock(const Block& block, Frame& f);
  Flow execStmt(const Stmt& s, Frame& f);
  void runAssign(const Stmt& s, Frame& f);
  [[gnu::noinline]] void assignStatement(const Stmt& s, Frame& f);
  Flow execIf(const Stmt& s, Frame& f);
  Variant letValue(const Expr& e, Frame& f);
  Flow execFor(const Stmt& s, Frame& f);
  Flow execForEach(const Stmt& s, Frame& f);
  Flow execDo(const Stmt& s, Frame& f);
  Flow execSelect(const Stmt& s, Frame& f);
  bool appendInPlace(const Stmt& s, Frame& f);
  bool readsObject(const Expr& e, Frame& f);
  void execDim(const Stmt& s, Frame& f);
  void execReDim(const Stmt& s, Frame& f);
  void execErase(const Stmt& s, Frame& f);
  std::vector<ArrayBound> arrayBounds(const std::vector<ExprPtr>& uppers, Frame& f);

  Variant eval(const Expr& e, Frame& f);
  Variant evalName(const Expr& e, Frame& f);
  Variant evalCall(const Expr& e, Frame& f, bool statement);
  [[gnu::noinline]] Variant evalCallGeneral(const Expr& e, Frame& f, bool statement);
  void checkBuiltinUse(const Builtin& b, bool statement);
  Variant evalBinary(const Expr& e, Frame& f);
  FastNum evalNumber(const Expr& e, Frame& f);
  FastNum generalNumber(const Expr& e, Frame& f);
  // A module variable's value as operators read it in place, or null when the name must
  // go through the general reader (a procedure, or undeclared under Option Explicit).
  const Variant* readableGlobal(const Global& g) const {
    return !g.proc && (g.declared || !module_.optionExplicit) ? &g.value : nullptr;
  }
  const Variant* readVariable(const Expr& e, Frame& f) const;
  const NumberFns& numberFns(const Expr& e) {
    const NumberFns* fns = e.numberFns;
    if (!fns) [[unlikely]]
      fns = const_cast<Expr&>(e).numberFns = chooseNumberFns(e);
    return *fns;
  }
  static const NumberFns* chooseNumberFns(const Expr& e);
  Whole evalWhole(const Expr& e, Frame& f) { return numberFns(e).whole(*this, e, f); }
  Real evalReal(const Expr& e, Frame& f) { return numberFns(e).real(*this, e, f); }
  Whole wholeOperand(const Expr& e, Frame& f);
  Real realOperand(const Expr& e, Frame& f);
  FastNum numberOf(const Expr& e, Frame& f);
  FastNum leafNumber(const Expr& e, Frame& f);
  FastNum elementNumber(const Expr& e, Frame& f);
  const Variant* elementOf(const Expr& e, Frame& f);
  Whole wholeIndex(const Expr& e, Frame& f);
  bool storeElement(const Stmt& s, Frame& f);
  Variant* variableValue(const Expr& e, Frame& f);
  bool evalCondition(const Expr& e, Frame& f);
  bool testCondition(const Expr& e, Frame& f, bool resumeInto);
  template <class Header>
  bool evalHeader(Frame& f, Header&& header);
  Variant applyOperator(const Expr& e, const Variant& a, const Variant& b);
  Variant checkedString(Variant v);
  const Variant& operand(const Expr& e, Frame& f, Variant& tmp);
  Variant callBuiltin(const Builtin& b, const std::vector<ExprPtr>& args, Frame& f);
  Variant callMember(const Expr& member, const std::vector<ExprPtr>* args, Frame& f, InvokeKind kind);
  Variant invokeObject(Object* obj, DispId id, InvokeKind kind, const std::vector<ExprPtr>* args, Frame& f,
                       const Variant* extra = nullptr, const MemberTarget* target = nullptr);
  static Variant* fieldOf(ScriptObject& obj, DispId id);
  Variant indexOrDefault(const Variant& v, const Expr& call, Frame& f, bool statement);
  struct ElementRef;
  void runBody(const ProcDecl& proc, Frame& f);
  void runCode(const struct CompiledCode& code, Frame& f);
  void compile(const ProcDecl& proc);
  Variant numberTree(const struct Instr& in, Frame& f, const Variant* constants);
  Variant generalOperator(const Expr& e, const Variant& a, const Variant& b);
  // Runs a call of compiled code: the callee's frame is pushed, its arguments bound.
  [[gnu::noinline]] Variant runPending(const ProcDecl& callee, Variant** slots);
  [[gnu::noinline]] void letObject(Variant& value, Variant& target, bool fromTemp);
  [[gnu::noinline]] void binaryGeneral(const struct Instr& in, Variant& a, Variant& b, Variant& target);
  [[gnu::noinline]] void evalInto(const Expr& e, Frame& f, Variant& target);
  [[gnu::noinline]] void callOnTree(const Expr& call, Frame& f, bool statement, Variant* target);
  [[gnu::noinline]] void bindVariable(const Expr& a, Frame& f, Variant*& slot);
  Variant callScript(const ProcDecl& proc, ScriptObject* me, const std::vector<ExprPtr>& args, Frame& f);
  Variant callClassMember(ScriptObject& obj, int member, InvokeKind kind, const std::vector<ExprPtr>* args, Frame& f,
                          const Variant* value);

  void assign(const Expr& target, Variant value, Frame& f, bool isSet);
  Variant* lvalue(const Expr& e, Frame& f);
  Variant* writableVariable(const Expr& e, Frame& f);
  Object* objectOf(const Expr& member, Frame& f, Variant& holder);
  DispId memberId(const Expr& member, Object* obj, MemberTarget* target = nullptr);
  [[gnu::noinline]] DispId resolveMember(const Expr& member, Object* obj, const void* key, MemberTarget* target);
  void subscripts(const std::vector<ExprPtr>& args, Frame& f, std::vector<int32_t>& out);
  int32_t subscript(const Expr& e, Frame& f);

  [[noreturn]] void raise(int number, const std::string& name = {});
  void onStep() {
    if (--countdown_ == 0) checkLimits();
  }
  void checkLimits();
  bool handleError(const Stmt& s, Frame& f);
  void recordPosition(const Stmt& s);

  // Frame storage: fixed capacity so that references into it stay valid. Pushing and
  // popping are on the path of every call, so they are inline.
  Variant* pushFrame(size_t n, Variant**& slots) {
    if (top_ + n > capacity_) raise(err::OutOfStackSpace);
    Variant* vals = &values_[top_];
    Variant** refs = &refs_[top_];
    for (Variant *v = vals, *end = vals + n; v != end; ++v, ++refs) {
      new (v) Variant();
      *refs = v;
    }
    slots = &refs_[top_];
    top_ += n;
    return vals;
  }
  static void bindImplicitNames(const ProcDecl& proc, Variant** slots) {
    for (const auto& name : proc.implicitNames) {
      const Global& g = *name.global;
      if (g.declared && !g.proc && !g.cls) slots[name.slot] = const_cast<Variant*>(&g.value);
    }
  }
  // Each slot is emptied (an Empty variant holds nothing, so it needs no destructor);
  // releasing an object can run a Class_Terminate, which pushes its frames above ours.
  // A number leaves nothing to release and is overwritten when the slot is pushed again.
  void popFrame(size_t base, size_t n) {
    for (Variant *v = values_ + base, *end = v + n; v != end; ++v) {
      if (v->Type() >= VarType::String && (v->IsString() || v->IsObject() || v->IsArray())) v->Clear();
    }
    top_ = base;
  }
  struct FrameGuard {
    Interpreter& in;
    size_t base;
    size_t n;
    ~FrameGuard() { in.popFrame(base, n); }
  };
  struct CurrentFrame {
    CurrentFrame(Interpreter& in, Frame& f) : in(in), saved(in.current_) { in.current_ = &f; }
    ~CurrentFrame() { in.current_ = saved; }
    Interpreter& in;
    Frame* saved;
  };

  Module& module_;
  Frame* current_ = nullptr;
  BuiltinContext ctx_;
  // Frame storage, reserved once; slots are constructed when a frame is pushed, so the
  // pages of a deep stack are touched only when a script goes that deep.
  Variant* values_;
  std::unique_ptr<Variant*[]> refs_;
  size_t capacity_;
  size_t top_ = 0;
  int depth_ = 0;
  int maxDepth_ = 1500;
  const char* stackBase_ = nullptr;
  size_t stackBudget_ = 0;
  int entries_ = 0;

  uint64_t stepLimit_ = 0;
  uint64_t steps_ = 0;
  uint32_t countdown_ = 1024;
  std::chrono::milliseconds timeLimit_{0};
  std::chrono::steady_clock::time_point started_;
  size_t maxArrayElements_ = 0;
  bool compileEnabled_ = false;

  int errorLine_ = 0;
  int errorCol_ = 0;
  std::string errorName_;
  int32_t errorNameNumber_ = 0;
  bool positioned_ = false;
  std::shared_ptr<bool> alive_;
};

// An instance of a Class of the script, reachable by name like any automation object.
class ScriptObject : public Object {
 public:
  ScriptObject(Interpreter& in, const ClassDecl& cls);
  ~ScriptObject() override;

  std::string_view TypeName() const override { return cls_.name; }
  DispId FindMember(std::string_view name) const override;
  void Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant& result) override;
  // Invoke for the engine that runs our code, which holds a reference to us for the call.
  void invokeMember(Interpreter& in, DispId id, InvokeKind kind, std::span<Variant> args, Variant& result);
  Ref<Enumerator> NewEnum() override;
  const void* MemberCacheKey() const override { return &cls_; }

  const ClassDecl& decl() const { return cls_; }
  std::vector<Variant>& fields() { return fields_; }
  Interpreter* interpreter() const { return *alive_ ? in_ : nullptr; }

 private:
  Interpreter* in_;
  std::shared_ptr<bool> alive_;
  std::shared_ptr<const Unit> code_;  // the class's code outlives the engine while we live
  const ClassDecl& cls_;
  std::vector<Variant> fields_;
};

}  // namespace qd::vbs
