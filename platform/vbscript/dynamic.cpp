// Code compiled while a script runs: Eval, Execute, ExecuteGlobal, and GetRef.
#include "platform/automation/object.h"
#include "platform/vbscript/compiler.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/parser.h"

namespace qd::vbs {
namespace {

// A compilation error of dynamic code is a runtime error of the running script.
template <class F>
auto asRuntimeError(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const SyntaxError& e) {
    RaiseError(e.number, kCompilationSource, std::string(ErrorTextOrUnknown(e.number)));
  }
}

// What GetRef returns: calling its default member calls the procedure.
class ProcedureRef : public Object {
 public:
  ProcedureRef(Interpreter& in, const ProcDecl& proc, std::shared_ptr<const Unit> code)
      : in_(&in), alive_(in.aliveToken()), code_(std::move(code)), proc_(proc) {}
  std::string_view TypeName() const override { return "Object"; }
  DispId FindMember(std::string_view) const override { return kDispIdUnknown; }
  const void* MemberCacheKey() const override { return nullptr; }
  void Invoke(DispId id, InvokeKind, std::span<Variant> args, Variant& result) override {
    if (id != kDispIdValue || !*alive_) RaiseError(err::NotSupported);
    result = in_->callProcedure(proc_, nullptr, args);
  }

 private:
  Interpreter* in_;
  std::shared_ptr<bool> alive_;
  std::shared_ptr<const Unit> code_;
  const ProcDecl& proc_;
};

}  // namespace

namespace {

std::vector<std::string> executeLocalNames(const Frame& f) {
  std::vector<std::string> names;
  if (f.home->executeLocals)
    for (const auto& local : *f.home->executeLocals) names.push_back(local.first);
  return names;
}

// The variable Execute code created in the call, made when missing.
Variant* executeLocal(Frame& home, const std::string& name) {
  if (!home.executeLocals) home.executeLocals = std::make_unique<ExecuteLocals>();
  for (auto& local : *home.executeLocals)
    if (EqualsAsciiNoCase(local.first, name)) return &local.second;
  home.executeLocals->emplace_back(name, Variant());
  return &home.executeLocals->back().second;
}

}  // namespace

Variant Interpreter::evalDynamic(std::string_view expression) {
  Frame* caller = current_;
  ExprPtr e = asRuntimeError([&] { return parseExpression(expression); });
  const ProcDecl* proc = caller ? caller->proc : nullptr;
  ClassDecl* cls = caller && caller->me ? const_cast<ClassDecl*>(&caller->me->decl()) : nullptr;
  std::vector<std::string> extra = proc ? executeLocalNames(*caller) : std::vector<std::string>();
  asRuntimeError([&] { compileExpression(*e, module_, proc, cls, extra); });
  if (!caller) return evalGlobal(*e);
  if (extra.empty()) return eval(*e, *caller);
  // The variables Execute created in this call follow the procedure's own slots.
  Variant** slots;
  size_t base = top_;
  size_t n = static_cast<size_t>(proc->frameSize) + extra.size();
  pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  for (int i = 0; i < proc->frameSize; ++i) slots[i] = caller->slots[i];
  for (size_t i = 0; i < extra.size(); ++i) slots[proc->frameSize + i] = executeLocal(*caller->home, extra[i]);
  Frame f;
  f.slots = slots;
  f.proc = proc;
  f.me = caller->me;
  f.home = caller->home;
  f.resumeNext = caller->resumeNext;
  CurrentFrame current(*this, f);
  return eval(*e, f);
}

void Interpreter::executeDynamic(std::string_view statements, bool global) {
  Frame* caller = current_;
  auto unit = std::make_shared<Unit>(asRuntimeError([&] { return parseProgram(statements); }));
  for (auto& cls : unit->classes) cls->unit = unit;
  // Code that defines procedures or classes stays with the module; other code goes
  // when it has run, so that a loop of Execute calls does not pile up code.
  if (!unit->procs.empty() || !unit->classes.empty()) module_.units.push_back(unit);
  const ProcDecl* proc = caller && !global ? caller->proc : nullptr;
  if (!proc) {
    asRuntimeError([&] { compileUnit(*unit, module_); });
    runUnit(*unit);
    return;
  }
  ClassDecl* cls = caller->me ? const_cast<ClassDecl*>(&caller->me->decl()) : nullptr;
  asRuntimeError([&] { compileUnitInFrame(*unit, module_, *proc, cls, executeLocalNames(*caller)); });
  // The statements' frame starts with the caller's variables, by reference, then the
  // variables Execute code created in the call (new ones are made here).
  Variant** slots;
  size_t base = top_;
  size_t n = static_cast<size_t>(unit->frameSize);
  pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  for (int i = 0; i < proc->frameSize; ++i) slots[i] = caller->slots[i];
  for (size_t i = proc->frameSize; i < n; ++i)
    if (!unit->slotNames[i].empty()) slots[i] = executeLocal(*caller->home, unit->slotNames[i]);
  Frame f;
  f.slots = slots;
  f.proc = proc;
  f.me = caller->me;
  f.home = caller->home;
  CurrentFrame current(*this, f);
  execBlock(unit->code, f);
}

Variant Interpreter::procedureRef(std::string_view name) {
  int g = module_.find(name);
  if (g < 0 || !module_.globals[g].proc) RaiseError(err::InvalidProcedureCall);
  const ProcDecl& proc = *module_.globals[g].proc;
  std::shared_ptr<const Unit> code;
  for (const auto& u : module_.units)
    for (const auto& p : u->procs)
      if (p.get() == &proc) code = u;
  return Variant(Ref<Object>(new ProcedureRef(*this, proc, std::move(code))));
}

}  // namespace qd::vbs
