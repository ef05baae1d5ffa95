#include "platform/vbscript/interpreter.h"

#include <pthread.h>

#include <cmath>
#include <memory>
#include <new>

#include "platform/automation/safe_array.h"
#include "platform/vbscript/errors.h"
#include "platform/regexp/regexp.h"

namespace qd::vbs {
namespace {

constexpr size_t kFrameCapacity = 1 << 16;

// Usable stack of the calling thread, measured once per thread.
size_t threadStackSize() {
  thread_local size_t size = [] {
    pthread_attr_t attr;
    size_t s = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &s);
      pthread_attr_destroy(&attr);
    }
    return s ? s : size_t(1) << 20;
  }();
  return size;
}

bool isVariableRef(const Expr& e) {
  return e.kind == ExprKind::Name &&
         (e.ref.kind == RefKind::Local || e.ref.kind == RefKind::Global || e.ref.kind == RefKind::Field);
}

// Current exception as error info; rethrows what scripts must not handle.
ErrorInfo currentErrorInfo() {
  try {
    throw;
  } catch (const AutomationError& e) {
    return e.info();
  } catch (const std::bad_alloc&) {
    return MakeRuntimeError(kOutOfMemory);
  }
}

Variant toVariant(FastNum n);

}  // namespace

// --- frames and limits ------------------------------------------------------------

Interpreter::Interpreter(Module& module)
    : module_(module),
      values_(std::allocator<Variant>().allocate(kFrameCapacity)),
      refs_(new Variant*[kFrameCapacity]),
      capacity_(kFrameCapacity),
      alive_(std::make_shared<bool>(true)) {
  ctx_.interpreter = this;
}

Interpreter::~Interpreter() {
  *alive_ = false;
  std::allocator<Variant>().deallocate(values_, capacity_);
}

Interpreter::Entry::Entry(Interpreter& in) : in(in), outer(in.entries_ == 0) {
  if (outer) {
    char here;
    in.stackBase_ = &here;
    // Leave room for the host below us and for the C++ frames of one script call.
    size_t stack = threadStackSize();
    in.stackBudget_ = stack > (size_t(1) << 20) ? stack - stack / 4 - (size_t(256) << 10) : stack / 2;
    in.steps_ = 0;
    in.countdown_ = 1024;
    in.started_ = std::chrono::steady_clock::now();
    in.clearErrorPosition();
  }
  ++in.entries_;
}

Interpreter::Entry::~Entry() { --in.entries_; }

Variant* Interpreter::pushFrame(size_t n, Variant**& slots) {
  if (top_ + n > capacity_) raise(kOutOfStack);
  Variant* vals = &values_[top_];
  slots = &refs_[top_];
  for (size_t i = 0; i < n; ++i) {
    new (&vals[i]) Variant();
    slots[i] = &vals[i];
  }
  top_ += n;
  return vals;
}

void Interpreter::popFrame(size_t base, size_t n) {
  // Each slot is emptied (an Empty variant holds nothing, so it needs no destructor);
  // releasing an object can run a Class_Terminate, which pushes its frames above ours.
  for (size_t i = base; i < base + n; ++i) values_[i].Clear();
  top_ = base;
}


void Interpreter::raise(int number, const std::string& name) {
  std::string text = errorText(number);
  if (!name.empty()) text += ": '" + name + "'";
  RaiseError(number, kRuntimeSource, std::move(text));
}

void Interpreter::checkLimits() {
  countdown_ = 1024;
  steps_ += 1024;
  if (stepLimit_ && steps_ >= stepLimit_) throw ScriptAborted();
  if (timeLimit_.count() > 0 && std::chrono::steady_clock::now() - started_ > timeLimit_)
    throw ScriptAborted();
}

void Interpreter::recordPosition(const Stmt& s) {
  if (positioned_) return;
  positioned_ = true;
  errorLine_ = s.line;
  errorCol_ = s.col;
}

// Called from a catch block: On Error Resume Next takes the error into Err.
bool Interpreter::handleError(const Stmt& s, Frame& f) {
  if (!f.resumeNext) {
    recordPosition(s);
    return false;
  }
  SetCurrentError(currentErrorInfo());
  clearErrorPosition();
  return true;
}

// --- entry points -------------------------------------------------------------------

void Interpreter::runUnit(const Unit& unit) {
  Entry entry(*this);
  Variant** slots;
  size_t base = top_;
  pushFrame(unit.frameSize, slots);
  FrameGuard guard{*this, base, static_cast<size_t>(unit.frameSize)};
  Frame f;
  f.slots = slots;
  CurrentFrame current(*this, f);
  execBlock(unit.code, f);
}

Variant Interpreter::evalGlobal(const Expr& expr) {
  Entry entry(*this);
  Frame f;
  CurrentFrame current(*this, f);
  return eval(expr, f);
}

Variant Interpreter::callProcedure(const ProcDecl& proc, ScriptObject* me, std::span<Variant> args) {
  Entry entry(*this);
  if (args.size() != proc.params.size()) raise(kWrongArgCount, proc.name);
  if (depth_ >= maxDepth_) raise(kOutOfStack);
  Variant** slots;
  size_t base = top_;
  size_t n = static_cast<size_t>(proc.frameSize);
  pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  for (size_t i = 0; i < args.size(); ++i) {
    if (proc.params[i].byVal) *slots[i] = args[i];
    else slots[i] = &args[i];
  }
  Frame f;
  f.slots = slots;
  f.proc = &proc;
  f.me = me;
  ++depth_;
  struct DepthGuard {
    int& d;
    ~DepthGuard() { --d; }
  } dg{depth_};
  CurrentFrame current(*this, f);
  execBlock(proc.body, f);
  // A procedure that handled its own errors leaves Err clear when it returns.
  if (f.resumeNext) ClearCurrentError();
  return std::move(*slots[proc.resultSlot]);
}

Ref<Object> Interpreter::newInstance(const ClassDecl& cls) {
  Ref<ScriptObject> obj(new ScriptObject(*this, cls));
  if (cls.initialize) callProcedure(*cls.initialize, obj.get(), {});
  return obj;
}

// --- statements -----------------------------------------------------------------------

Flow Interpreter::execBlock(const Block& block, Frame& f) {
  for (const auto& sp : block) {
    const Stmt& s = *sp;
    f.stmt = &s;
    Flow flow;
    try {
      if (s.kind == StmtKind::Assign) {
        execAssign(s, f);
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

// The value of the right side of an assignment (Let): the numeric path when it applies,
// an object's default value otherwise.
Variant Interpreter::letValue(const Expr& e, Frame& f) {
  if (e.numeric) {
    FastNum n = evalNumber(e, f);
    if (n.ok()) return toVariant(n);
  } else if (e.kind == ExprKind::Name) {
    const Variant* v = variableValue(e, f);
    if (v && !v->IsObject()) return *v;
  }
  Variant v = eval(e, f);
  if (v.IsObject()) v = v.ValueOf();
  return v;
}

// The most common statement: a variable or an array element takes a value. The common
// shapes skip the general assignment's dispatch but keep its order of evaluation
// (value, then variable, then subscripts).
void Interpreter::execAssign(const Stmt& s, Frame& f) {
  const Expr& t = *s.target;
  if (!s.appendParts.empty() && appendInPlace(s, f)) return;
  if (t.kind == ExprKind::Name) {
    if (t.ref.kind == RefKind::Local) {
      *f.slots[t.ref.index] = letValue(*s.value, f);
      return;
    }
    if (t.ref.kind == RefKind::Global) {
      Global& g = *t.ref.global;
      if (g.declared && !g.proc && !g.cls) {
        g.value = letValue(*s.value, f);
        return;
      }
    }
  } else if (t.kind == ExprKind::Call && t.args.size() == 1 && t.a->kind == ExprKind::Name) {
    Variant v = letValue(*s.value, f);
    Variant* var = variableValue(*t.a, f);
    if (var && var->IsArray()) {
      int32_t i = subscript(*t.args[0], f);
      SafeArray& array = var->MutableArray();
      Variant* element = array.Find(i);
      (element ? *element : array.At(i)) = std::move(v);
      return;
    }
    assign(t, std::move(v), f, false);
    return;
  }
  assign(t, eval(*s.value, f), f, false);
}

Flow Interpreter::execIf(const Stmt& s, Frame& f) {
  for (size_t i = 0; i < s.conds.size(); ++i) {
    if (evalCondition(*s.conds[i], f)) return execBlock(s.blocks[i], f);
  }
  if (s.blocks.size() > s.conds.size()) return execBlock(s.blocks.back(), f);
  return Flow::Normal;
}

Flow Interpreter::execStmt(const Stmt& s, Frame& f) {
  switch (s.kind) {
    case StmtKind::Assign:
      execAssign(s, f);
      return Flow::Normal;
    case StmtKind::Set:
      assign(*s.target, eval(*s.value, f), f, true);
      return Flow::Normal;
    case StmtKind::Call: {
      const Expr& e = *s.target;
      if (e.kind == ExprKind::Call) evalCall(e, f, true);
      else eval(e, f);
      return Flow::Normal;
    }
    case StmtKind::If: return execIf(s, f);
    case StmtKind::Select: return execSelect(s, f);
    case StmtKind::For: return execFor(s, f);
    case StmtKind::ForEach: return execForEach(s, f);
    case StmtKind::Do: return execDo(s, f);
    case StmtKind::With: {
      Variant& slot = *f.slots[s.withSlot];
      slot = eval(*s.target, f);
      struct Clear {
        Variant& v;
        ~Clear() { v.Clear(); }
      } clear{slot};
      return execBlock(s.blocks[0], f);
    }
    case StmtKind::Exit:
      switch (s.exitKind) {
        case ExitKind::Do: return Flow::ExitDo;
        case ExitKind::For: return Flow::ExitFor;
        default: return Flow::ExitProc;
      }
    case StmtKind::OnErrorResumeNext:
      f.resumeNext = true;
      ClearCurrentError();
      return Flow::Normal;
    case StmtKind::OnErrorGoto0:
      f.resumeNext = false;
      ClearCurrentError();
      return Flow::Normal;
    case StmtKind::Dim: execDim(s, f); return Flow::Normal;
    case StmtKind::ReDim: execReDim(s, f); return Flow::Normal;
    case StmtKind::Erase: execErase(s, f); return Flow::Normal;
    case StmtKind::Const:
    case StmtKind::Nop:
      return Flow::Normal;
  }
  return Flow::Normal;
}

// True when one of the variables an expression reads holds an object (whose default
// member an operator would call) or names a procedure.
bool Interpreter::readsObject(const Expr& e, Frame& f) {
  switch (e.kind) {
    case ExprKind::Literal: return false;
    case ExprKind::Unary: return readsObject(*e.a, f);
    case ExprKind::Binary: return readsObject(*e.a, f) || readsObject(*e.b, f);
    case ExprKind::Name: {
      const Variant* v = variableValue(e, f);
      return !v || v->IsObject();
    }
    default: return true;
  }
}

// v = v & a & b ...: when v holds text, the parts are converted and appended to it in
// place, which keeps a loop that builds a string linear. The parts are evaluated before
// v changes, so an error leaves v as it was.
bool Interpreter::appendInPlace(const Stmt& s, Frame& f) {
  Variant* target = variableValue(*s.target, f);
  if (!target || !target->IsString()) return false;
  for (const Expr* part : s.appendParts)
    if (readsObject(*part, f)) return false;
  std::string tail;
  for (const Expr* part : s.appendParts) {
    Variant tmp;
    const Variant& v = operand(*part, f, tmp);
    if (v.IsString()) tail += v.AsString();
    else if (!v.IsNull()) tail += v.ToString();
  }
  ctx_.checkStringLength(target->AsString().size() + tail.size());
  target->AppendToString(tail);
  return true;
}

Flow Interpreter::execSelect(const Stmt& s, Frame& f) {
  Variant subject = eval(*s.target, f);
  for (size_t i = 0; i < s.cases.size(); ++i) {
    const auto& values = s.cases[i];
    if (values.empty()) return execBlock(s.blocks[i], f);  // Case Else
    for (const auto& v : values) {
      uint8_t flags = v->kind == ExprKind::Literal ? kRightIsLiteral : kCompareNone;
      if (s.target->kind == ExprKind::Literal) flags |= kLeftIsLiteral;
      if (OpEq(subject, eval(*v, f), CompareMode::Binary, flags).IsTrue())
        return execBlock(s.blocks[i], f);
    }
  }
  return Flow::Normal;
}

namespace {

bool isSmallInt(const Variant& v) { return v.Type() == VarType::Integer || v.Type() == VarType::Long; }
int64_t smallInt(const Variant& v) { return v.Type() == VarType::Integer ? v.AsInteger() : v.AsLong(); }

}  // namespace

Flow Interpreter::execFor(const Stmt& s, Frame& f) {
  Variant start = eval(*s.value, f);
  Variant limit = eval(*s.limit, f);
  Variant step = s.step ? eval(*s.step, f) : Variant(int16_t(1));
  if (start.IsObject()) start = start.ValueOf();
  if (limit.IsObject()) limit = limit.ValueOf();
  if (step.IsObject()) step = step.ValueOf();
  if (start.IsNull() || limit.IsNull() || step.IsNull()) raise(kInvalidNull);
  // The counter takes the widest type of the three (Integer for 1 To 10).
  Variant counter = OpAdd(start, OpSub(OpMul(limit, Variant(int16_t(0))), OpMul(step, Variant(int16_t(0)))));
  if (counter.IsString()) counter = Variant(counter.ToDouble());
  bool descending = step.ToDouble() < 0;
  Variant* var = writableVariable(*s.target, f);
  *var = counter;
  while (true) {
    CompareResult c;
    if (isSmallInt(*var) && isSmallInt(limit)) {
      int64_t x = smallInt(*var), y = smallInt(limit);
      c = x < y ? CompareResult::Less : x > y ? CompareResult::Greater : CompareResult::Equal;
    } else {
      c = Compare(*var, limit);
    }
    if (descending ? c == CompareResult::Less : c == CompareResult::Greater) break;
    onStep();
    Flow flow = execBlock(s.blocks[0], f);
    if (flow == Flow::ExitFor) break;
    if (flow != Flow::Normal) return flow;
    // The variable lives where it did (frame slots, module entries and fields never
    // move); the body may have assigned it, so its value is read again.
    const Variant& cur = *var;
    if (cur.Type() == VarType::Integer && step.Type() == VarType::Integer) {
      int32_t next = int32_t(cur.AsInteger()) + step.AsInteger();
      if (next >= -32768 && next <= 32767) {
        *var = Variant(static_cast<int16_t>(next));
        continue;
      }
    } else if (cur.Type() == VarType::Long && (step.Type() == VarType::Integer || step.Type() == VarType::Long)) {
      int64_t next = int64_t(cur.AsLong()) + (step.Type() == VarType::Integer ? step.AsInteger() : step.AsLong());
      if (next >= INT32_MIN && next <= INT32_MAX) {
        *var = Variant(static_cast<int32_t>(next));
        continue;
      }
    }
    *var = OpAdd(cur, step);
  }
  return Flow::Normal;
}

Flow Interpreter::execForEach(const Stmt& s, Frame& f) {
  Variant collection = eval(*s.value, f);
  if (!collection.IsArray() && !collection.IsObject()) raise(kNotCollection);
  Ref<Enumerator> en;
  if (collection.IsObject() && collection.AsObject()) {
    try {
      en = collection.AsObject()->NewEnum();
    } catch (const AutomationError& e) {
      if (e.number() == kNoSuchMember) raise(kNotCollection);
      throw;
    }
  } else {
    en = EnumerateVariant(collection);
  }
  Variant item;
  while (en->Next(item)) {
    onStep();
    *writableVariable(*s.target, f) = std::move(item);
    item = Variant();
    Flow flow = execBlock(s.blocks[0], f);
    if (flow == Flow::ExitFor) break;
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

Flow Interpreter::execDo(const Stmt& s, Frame& f) {
  bool isWhileWend = s.exitKind == ExitKind::Property;
  while (true) {
    onStep();
    if (s.doKind == DoKind::WhileBefore && !evalCondition(*s.value, f)) break;
    if (s.doKind == DoKind::UntilBefore && evalCondition(*s.value, f)) break;
    Flow flow = execBlock(s.blocks[0], f);
    if (flow == Flow::ExitDo && !isWhileWend) break;
    if (flow != Flow::Normal) return flow;
    if (s.doKind == DoKind::WhileAfter && !evalCondition(*s.value, f)) break;
    if (s.doKind == DoKind::UntilAfter && evalCondition(*s.value, f)) break;
  }
  return Flow::Normal;
}

// The bounds of Dim a(...) / ReDim a(...), each upper bound evaluated; an array over the
// host's element limit is refused before anything is allocated.
std::vector<ArrayBound> Interpreter::arrayBounds(const std::vector<ExprPtr>& uppers, Frame& f) {
  std::vector<ArrayBound> bounds;
  bounds.reserve(uppers.size());
  uint64_t elements = 1;
  for (const auto& u : uppers) {
    int32_t upper = eval(*u, f).ToLong();
    if (upper < -1) RaiseError(kSubscriptOutOfRange);
    if (upper == INT32_MAX) raise(kOutOfMemory);
    uint64_t count = static_cast<uint64_t>(upper) + 1;
    bounds.push_back({0, upper + 1});
    elements = count && elements > (uint64_t(1) << 62) / count ? uint64_t(1) << 62 : elements * count;
  }
  if (maxArrayElements_ && elements > maxArrayElements_) raise(kOutOfMemory);
  return bounds;
}

void Interpreter::execDim(const Stmt& s, Frame& f) {
  for (const auto& item : s.items) {
    if (!item.isArray) continue;
    Ref<SafeArray> array = SafeArray::Create(arrayBounds(item.bounds, f));
    if (!item.bounds.empty()) array->SetFixed(true);
    *writableVariable(*item.target, f) = Variant(array);
  }
}

void Interpreter::execReDim(const Stmt& s, Frame& f) {
  for (const auto& item : s.items) {
    std::vector<ArrayBound> bounds = arrayBounds(item.bounds, f);
    Variant* var = writableVariable(*item.target, f);
    if (var->IsArray()) {
      if (var->AsArray()->IsFixed() || var->AsArray()->IsLocked()) raise(kArrayLocked);
      if (s.preserve) {
        var->MutableArray().Redim(bounds, true);
        continue;
      }
    }
    *var = Variant(SafeArray::Create(bounds));
  }
}

void Interpreter::execErase(const Stmt& s, Frame& f) {
  for (const auto& item : s.items) {
    Variant* var = writableVariable(*item.target, f);
    if (!var->IsArray()) raise(kTypeMismatch, item.name);
    var->MutableArray().Erase();
  }
}

// --- variables --------------------------------------------------------------------------

Variant* Interpreter::lvalue(const Expr& e, Frame& f) {
  switch (e.ref.kind) {
    case RefKind::Local: return f.slots[e.ref.index];
    case RefKind::Global: {
      Global& g = *e.ref.global;
      if (g.proc || g.cls) return nullptr;
      if (!g.declared) {
        if (module_.optionExplicit) raise(kVariableUndefined, e.name);
        g.declared = true;
      }
      return &g.value;
    }
    case RefKind::Field: return f.me ? &f.me->fields()[e.ref.index] : nullptr;
    default: return nullptr;
  }
}

Variant* Interpreter::writableVariable(const Expr& e, Frame& f) {
  if (e.kind != ExprKind::Name) raise(kIllegalAssignment);
  Variant* v = lvalue(e, f);
  if (!v) raise(kIllegalAssignment, e.name);
  return v;
}

int32_t Interpreter::subscript(const Expr& e, Frame& f) {
  if (e.kind == ExprKind::Missing) raise(kSubscriptOutOfRange);
  Variant tmp;
  const Variant& v = operand(e, f, tmp);
  if (v.Type() == VarType::Long) return v.AsLong();
  if (v.Type() == VarType::Integer) return v.AsInteger();
  if (v.IsNull()) raise(kInvalidNull);
  return v.ToLong();
}

void Interpreter::subscripts(const std::vector<ExprPtr>& args, Frame& f, std::vector<int32_t>& out) {
  out.clear();
  for (const auto& a : args) out.push_back(subscript(*a, f));
}

void Interpreter::assign(const Expr& target, Variant value, Frame& f, bool isSet) {
  if (isSet) {
    if (!value.IsObject()) raise(kObjectRequired);
  } else if (value.IsObject()) {
    value = value.ValueOf();
  }
  switch (target.kind) {
    case ExprKind::Name: {
      if (target.ref.kind == RefKind::Method) {
        callClassMember(*f.me, target.ref.index, isSet ? InvokeKind::Set : InvokeKind::Let, nullptr, f, &value);
        return;
      }
      Variant* v = lvalue(target, f);
      if (!v) raise(kIllegalAssignment, target.name);
      *v = std::move(value);
      return;
    }
    case ExprKind::Member: {
      Variant holder;
      Object* obj = objectOf(target, f, holder);
      invokeObject(obj, memberId(target, obj), isSet ? InvokeKind::Set : InvokeKind::Let, nullptr, f, &value);
      return;
    }
    case ExprKind::Call: {
      const Expr& t = *target.a;
      InvokeKind kind = isSet ? InvokeKind::Set : InvokeKind::Let;
      if (t.kind == ExprKind::Member) {
        Variant holder;
        Object* obj = objectOf(t, f, holder);
        invokeObject(obj, memberId(t, obj), kind, &target.args, f, &value);
        return;
      }
      if (t.kind == ExprKind::Name && t.ref.kind == RefKind::Method) {
        callClassMember(*f.me, t.ref.index, kind, &target.args, f, &value);
        return;
      }
      Variant* var = t.kind == ExprKind::Name ? lvalue(t, f) : nullptr;
      Variant holder;
      if (!var) {
        if (t.kind == ExprKind::Name) raise(kIllegalAssignment, t.name);
        holder = eval(t, f);
        var = &holder;
      }
      if (var->IsArray()) {
        if (target.args.size() == 1) {
          int32_t i = subscript(*target.args[0], f);
          var->MutableArray().At(std::span<const int32_t>(&i, 1)) = std::move(value);
          return;
        }
        std::vector<int32_t> subs;
        subscripts(target.args, f, subs);
        var->MutableArray().At(std::span<const int32_t>(subs)) = std::move(value);
        return;
      }
      if (var->IsObject()) {
        if (!var->AsObject()) raise(kObjectNotSet);
        Variant obj = *var;
        invokeObject(obj.AsObject(), kDispIdValue, kind, &target.args, f, &value);
        return;
      }
      raise(kTypeMismatch, t.kind == ExprKind::Name ? t.name : std::string());
    }
    default:
      raise(kIllegalAssignment);
  }
}

// --- expressions --------------------------------------------------------------------------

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
      const Global& g = *e.ref.global;
      if (g.cls) return Variant(newInstance(*g.cls));
      // The language's own class.
      if (EqualsAsciiNoCase(e.name, "RegExp")) return Variant(Ref<Object>(new qd::RegExp));
      raise(kClassNotDefined, e.name);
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
      if (!g.declared && module_.optionExplicit) raise(kVariableUndefined, e.name);
      return g.value;
    }
    case RefKind::Field: return f.me->fields()[e.ref.index];
    case RefKind::Method: return callClassMember(*f.me, e.ref.index, InvokeKind::GetOrMethod, nullptr, f, nullptr);
    case RefKind::Builtin: {
      static const std::vector<ExprPtr> none;
      return callBuiltin(*e.ref.builtin, none, f);
    }
    default: raise(kVariableUndefined, e.name);
  }
}


// A variable or literal operand is read in place instead of copied.
inline const Variant& Interpreter::operand(const Expr& e, Frame& f, Variant& tmp) {
  if (e.kind == ExprKind::Literal) return e.value;
  if (e.kind == ExprKind::Name) {
    if (e.ref.kind == RefKind::Local) return *f.slots[e.ref.index];
    if (e.ref.kind == RefKind::Global) {
      const Global& g = *e.ref.global;
      if (!g.proc && (g.declared || !module_.optionExplicit)) return g.value;
    }
  }
  tmp = eval(e, f);
  return tmp;
}

Variant Interpreter::checkedString(Variant v) {
  if (v.IsString()) ctx_.checkStringLength(v.AsString().size());
  return v;
}

namespace {

FastNum fastWhole(int64_t r, bool bothInteger) {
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

FastNum fastDoubleResult(double r) {
  FastNum n;
  if (std::isfinite(r)) {
    n.type = VarType::Double;
    n.d = r;
  }
  return n;
}

FastNum fastBool(bool b) {
  FastNum n;
  n.type = VarType::Boolean;
  n.i = b;
  return n;
}

// A comparison of two numbers of one kind; not applicable for other operators.
template <class T>
FastNum compareNumbers(Op op, T x, T y) {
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
[[gnu::always_inline]] inline FastNum numberOperation(Op op, FastNum a, FastNum b) {
  if (!a.ok() || !b.ok() || a.type == VarType::Boolean || b.type == VarType::Boolean) return {};
  if (a.type != VarType::Double && b.type != VarType::Double) {
    int32_t x = a.i, y = b.i;
    bool bothInteger = a.type == VarType::Integer && b.type == VarType::Integer;
    switch (op) {
      case Op::Add: return fastWhole(int64_t(x) + y, bothInteger);
      case Op::Sub: return fastWhole(int64_t(x) - y, bothInteger);
      case Op::Mul: return fastWhole(int64_t(x) * y, bothInteger);
      case Op::Div: return y == 0 ? FastNum{} : fastDoubleResult(double(x) / y);
      case Op::Mod: return y == 0 ? FastNum{} : fastWhole(y == -1 ? 0 : x % y, bothInteger);
      case Op::IntDiv:
        return y == 0 || (y == -1 && x == INT32_MIN) ? FastNum{} : fastWhole(x / y, bothInteger);
      default: return compareNumbers(op, x, y);
    }
  }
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

FastNum fastFrom(const Variant& v) {
  FastNum n;
  switch (v.Type()) {
    case VarType::Integer: n.type = VarType::Integer; n.i = v.AsInteger(); break;
    case VarType::Long: n.type = VarType::Long; n.i = v.AsLong(); break;
    case VarType::Double: n.type = VarType::Double; n.d = v.AsDouble(); break;
    default: n.d = 0; break;  // not a number: Empty
  }
  return n;
}

Variant toVariant(FastNum n) {
  switch (n.type) {
    case VarType::Integer: return Variant(static_cast<int16_t>(n.i));
    case VarType::Long: return Variant(n.i);
    case VarType::Boolean: return Variant(n.i != 0);
    default: return Variant(n.d);
  }
}

}  // namespace

// Arithmetic and comparisons over numbers in variables and literals, without building
// Variants in between. Results follow the same rules as the general operators; anything
// else (another type, a division by zero, an overflow) answers "not applicable" and the
// caller runs the general path, which is safe because these trees call nothing.
// A number operand: literals and variables are read inline, operator nodes recursively.
inline FastNum Interpreter::numberOf(const Expr& e, Frame& f) {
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
    default: return evalNumber(e, f);
  }
}

// a(i) on the numeric path: an element of a one-dimensional array variable.
FastNum Interpreter::elementNumber(const Expr& e, Frame& f) {
  const Variant* var = variableValue(*e.a, f);
  if (!var || !var->IsArray()) return {};
  FastNum i = numberOf(*e.args[0], f);
  if (i.type != VarType::Integer && i.type != VarType::Long) return {};
  const Variant* element = var->AsArray()->Find(i.i);
  return element ? fastFrom(*element) : FastNum{};
}

// The variable a resolved name stands for, when reading it runs no code; else null.
Variant* Interpreter::variableValue(const Expr& e, Frame& f) {
  switch (e.ref.kind) {
    case RefKind::Local: return f.slots[e.ref.index];
    case RefKind::Field: return f.me ? &f.me->fields()[e.ref.index] : nullptr;
    case RefKind::Global: {
      Global& g = *e.ref.global;
      if (g.proc || g.cls || (!g.declared && module_.optionExplicit)) return nullptr;
      return &g.value;
    }
    default: return nullptr;
  }
}

FastNum Interpreter::evalNumber(const Expr& e, Frame& f) {
  if (e.kind == ExprKind::Unary) {
    FastNum x = numberOf(*e.a, f);
    if (x.type == VarType::Integer || x.type == VarType::Long) return fastWhole(-int64_t(x.i), x.type == VarType::Integer);
    if (x.type == VarType::Double) return fastDoubleResult(-x.d);
    return {};
  }
  if (e.kind != ExprKind::Binary) return {};
  FastNum a = numberOf(*e.a, f);
  if (!a.ok()) return {};
  return numberOperation(e.op, a, numberOf(*e.b, f));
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
  // The left side is read in place only when the right side cannot change it.
  Variant ta, tb;
  const Variant& a = e.pureRight ? operand(*e.a, f, ta) : (ta = eval(*e.a, f));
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
    case Op::Add: return checkedString(OpAdd(a, b));
    case Op::Sub: return OpSub(a, b);
    case Op::Mul: return OpMul(a, b);
    case Op::Div: return OpDiv(a, b);
    case Op::IntDiv: return OpIntDiv(a, b);
    case Op::Mod: return OpMod(a, b);
    case Op::Pow: return OpPow(a, b);
    case Op::Concat: return checkedString(OpConcat(a, b));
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

Variant Interpreter::evalCall(const Expr& e, Frame& f, bool statement) {
  const Expr& t = *e.a;
  if (t.kind == ExprKind::Name) {
    switch (t.ref.kind) {
      case RefKind::Builtin: return callBuiltin(*t.ref.builtin, e.args, f);
      case RefKind::Global: {
        Global& g = *t.ref.global;
        if (g.proc) return callScript(*g.proc, nullptr, e.args, f);
        if (!g.declared) {
          if (module_.optionExplicit) raise(kVariableUndefined, t.name);
          raise(kTypeMismatch, t.name);
        }
        if (g.cls) raise(kTypeMismatch, t.name);
        Variant v = g.value;
        return indexOrDefault(v, e, f, statement);
      }
      case RefKind::Local: {
        Variant v = *f.slots[t.ref.index];
        return indexOrDefault(v, e, f, statement);
      }
      case RefKind::Field: {
        Variant v = f.me->fields()[t.ref.index];
        return indexOrDefault(v, e, f, statement);
      }
      case RefKind::Method:
        return callClassMember(*f.me, t.ref.index, statement ? InvokeKind::Method : InvokeKind::GetOrMethod,
                               &e.args, f, nullptr);
      default:
        raise(kVariableUndefined, t.name);
    }
  }
  if (t.kind == ExprKind::Member)
    return callMember(t, &e.args, f, statement ? InvokeKind::Method : InvokeKind::GetOrMethod);
  Variant v = eval(t, f);
  return indexOrDefault(v, e, f, statement);
}

Variant Interpreter::indexOrDefault(const Variant& v, const Expr& call, Frame& f, bool statement) {
  if (v.IsArray()) {
    if (call.args.empty()) return v;
    if (call.args.size() == 1) {
      int32_t i = subscript(*call.args[0], f);
      return v.AsArray()->At(std::span<const int32_t>(&i, 1));
    }
    std::vector<int32_t> subs;
    subscripts(call.args, f, subs);
    return v.AsArray()->At(std::span<const int32_t>(subs));
  }
  if (v.IsObject()) {
    if (!v.AsObject()) raise(kObjectNotSet);
    if (call.args.empty() && !call.argsInParens && statement) return v;
    Variant hold = v;
    return invokeObject(hold.AsObject(), kDispIdValue, statement ? InvokeKind::Method : InvokeKind::GetOrMethod,
                        &call.args, f);
  }
  if (call.args.empty()) return v;
  raise(kTypeMismatch, call.a->kind == ExprKind::Name ? call.a->name : std::string());
}

Variant Interpreter::callBuiltin(const Builtin& b, const std::vector<ExprPtr>& args, Frame& f) {
  size_t n = args.size();
  if (static_cast<int>(n) < b.minArgs || static_cast<int>(n) > b.maxArgs) raise(kWrongArgCount, b.name);
  Variant** slots;
  size_t base = top_;
  Variant* vals = pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  for (size_t i = 0; i < n; ++i) vals[i] = eval(*args[i], f);
  return checkedString(b.fn(std::span<Variant>(vals, n), ctx_));
}

Object* Interpreter::objectOf(const Expr& member, Frame& f, Variant& holder) {
  if (member.a) {
    holder = eval(*member.a, f);
  } else {
    if (member.ref.kind != RefKind::Local) raise(505);
    holder = *f.slots[member.ref.index];
  }
  if (!holder.IsObject()) raise(kObjectRequired, member.a && member.a->kind == ExprKind::Name ? member.a->name : std::string());
  if (!holder.AsObject()) raise(kObjectRequired, member.a && member.a->kind == ExprKind::Name ? member.a->name : std::string());
  return holder.AsObject();
}

DispId Interpreter::memberId(const Expr& member, Object* obj) {
  const void* key = obj->MemberCacheKey();
  Expr& site = const_cast<Expr&>(member);
  if (key && site.cacheType == key) return site.cacheId;
  DispId id = obj->FindMember(member.name);
  if (id == kDispIdUnknown) raise(kNoSuchMember, member.name);
  if (key) {
    site.cacheType = key;
    site.cacheId = id;
  }
  return id;
}

Variant Interpreter::callMember(const Expr& member, const std::vector<ExprPtr>* args, Frame& f, InvokeKind kind) {
  Variant holder;
  Object* obj = objectOf(member, f, holder);
  return invokeObject(obj, memberId(member, obj), kind, args, f);
}

Variant Interpreter::invokeObject(Object* obj, DispId id, InvokeKind kind, const std::vector<ExprPtr>* args,
                                  Frame& f, const Variant* extra) {
  size_t count = args ? args->size() : 0;
  size_t n = count + (extra ? 1 : 0);
  Variant** slots;
  size_t base = top_;
  Variant* vals = pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  for (size_t i = 0; i < count; ++i) vals[i] = eval(*(*args)[i], f);
  if (extra) vals[count] = *extra;
  onStep();
  Variant result;
  try {
    obj->Invoke(id, kind, std::span<Variant>(vals, n), result);
  } catch (const AutomationError& e) {
    // obj.Prop(i) where Prop takes no arguments: apply (i) to the value of obj.Prop,
    // as in WScript.Arguments(0).
    if (e.number() != kWrongArgCount || count == 0 || extra || id == kDispIdValue) throw;
    Variant inner;
    obj->Invoke(id, InvokeKind::GetOrMethod, {}, inner);
    if (inner.IsArray()) {
      std::vector<int32_t> subs;
      for (size_t i = 0; i < count; ++i) subs.push_back(vals[i].ToLong());
      return inner.AsArray()->At(std::span<const int32_t>(subs));
    }
    if (!inner.IsObject() || !inner.AsObject()) throw;
    inner.AsObject()->Invoke(kDispIdValue, kind, std::span<Variant>(vals, n), result);
  }
  // By-reference arguments: variables passed as they are take back what the callee wrote.
  for (size_t i = 0; i < count; ++i) {
    const Expr& a = *(*args)[i];
    if (!isVariableRef(a)) continue;
    if (Variant* v = lvalue(a, f)) *v = std::move(vals[i]);
  }
  return result;
}

Variant Interpreter::callScript(const ProcDecl& proc, ScriptObject* me, const std::vector<ExprPtr>& args, Frame& caller) {
  if (args.size() != proc.params.size()) raise(kWrongArgCount, proc.name);
  if (depth_ >= maxDepth_) raise(kOutOfStack);
  char here;
  if (stackBase_ && static_cast<size_t>(stackBase_ - &here) > stackBudget_) raise(kOutOfStack);
  onStep();
  Variant** slots;
  size_t base = top_;
  size_t n = static_cast<size_t>(proc.frameSize);
  pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  // Array elements passed by reference are copied in and written back after the call.
  struct ElementRef {
    size_t param;
    Variant* array;
    std::vector<int32_t> subs;
  };
  std::vector<ElementRef> elementRefs;
  for (size_t i = 0; i < args.size(); ++i) {
    const Expr& a = *args[i];
    if (!proc.params[i].byVal) {
      if (isVariableRef(a)) {
        if (Variant* v = lvalue(a, caller)) {
          slots[i] = v;
          continue;
        }
      } else if (a.kind == ExprKind::Call && isVariableRef(*a.a) && !a.args.empty()) {
        Variant* arr = lvalue(*a.a, caller);
        if (arr && arr->IsArray()) {
          ElementRef r{i, arr, {}};
          subscripts(a.args, caller, r.subs);
          *slots[i] = arr->AsArray()->At(std::span<const int32_t>(r.subs));
          elementRefs.push_back(std::move(r));
          continue;
        }
      }
    }
    if (a.numeric) {
      FastNum n = evalNumber(a, caller);
      if (n.ok()) {
        *slots[i] = toVariant(n);
        continue;
      }
    }
    *slots[i] = eval(a, caller);
  }
  Frame f;
  f.slots = slots;
  f.proc = &proc;
  f.me = me;
  Ref<ScriptObject> keepMe(me);
  ++depth_;
  struct DepthGuard {
    int& d;
    ~DepthGuard() { --d; }
  } dg{depth_};
  CurrentFrame current(*this, f);
  execBlock(proc.body, f);
  // A procedure that handled its own errors leaves Err clear when it returns.
  if (f.resumeNext) ClearCurrentError();
  for (auto& r : elementRefs) {
    if (r.array->IsArray()) r.array->MutableArray().At(std::span<const int32_t>(r.subs)) = *slots[r.param];
  }
  return std::move(*slots[proc.resultSlot]);
}

Variant Interpreter::callClassMember(ScriptObject& obj, int member, InvokeKind kind, const std::vector<ExprPtr>* args,
                                     Frame& f, const Variant* value) {
  static const std::vector<ExprPtr> none;
  const ClassMember& m = obj.decl().members[member];
  const std::vector<ExprPtr>& list = args ? *args : none;
  if (m.field >= 0) {
    Variant& field = obj.fields()[m.field];
    if (value) {
      if (list.empty()) {
        field = *value;
        return Variant();
      }
      if (!field.IsArray()) raise(kTypeMismatch, m.name);
      std::vector<int32_t> subs;
      subscripts(list, f, subs);
      field.MutableArray().At(std::span<const int32_t>(subs)) = *value;
      return Variant();
    }
    Variant v = field;
    if (list.empty()) return v;
    if (v.IsArray()) {
      std::vector<int32_t> subs;
      subscripts(list, f, subs);
      return v.AsArray()->At(std::span<const int32_t>(subs));
    }
    if (v.IsObject() && v.AsObject()) return invokeObject(v.AsObject(), kDispIdValue, kind, &list, f);
    raise(kTypeMismatch, m.name);
  }
  if (value) {
    const ProcDecl* p = (kind == InvokeKind::Set && m.set) ? m.set : (m.let ? m.let : m.set);
    if (!p) raise(kNoSuchMember, m.name);
    // The new value is the last parameter of Property Let/Set.
    if (p->params.size() != list.size() + 1) raise(kWrongArgCount, m.name);
    size_t n = list.size() + 1;
    Variant** slots;
    size_t base = top_;
    Variant* vals = pushFrame(n, slots);
    FrameGuard guard{*this, base, n};
    for (size_t i = 0; i < list.size(); ++i) vals[i] = eval(*list[i], f);
    vals[n - 1] = *value;
    callProcedure(*p, &obj, std::span<Variant>(vals, n));
    return Variant();
  }
  const ProcDecl* p = m.method ? m.method : m.get;
  if (!p) raise(kNoSuchMember, m.name);
  return callScript(*p, &obj, list, f);
}

// --- objects of script classes ------------------------------------------------------------

ScriptObject::ScriptObject(Interpreter& in, const ClassDecl& cls)
    : in_(&in), alive_(in.aliveToken()), code_(cls.unit.lock()), cls_(cls), fields_(cls.fields.size()) {
  for (size_t i = 0; i < cls.fields.size(); ++i) {
    const FieldDecl& fd = cls.fields[i];
    if (!fd.isArray) continue;
    std::vector<ArrayBound> bounds;
    for (const auto& b : fd.bounds) bounds.push_back({0, b->value.ToLong() + 1});
    Ref<SafeArray> array = SafeArray::Create(bounds);
    if (!bounds.empty()) array->SetFixed(true);
    fields_[i] = Variant(array);
  }
}

ScriptObject::~ScriptObject() {
  if (!cls_.terminate || !*alive_) return;
  // The count is already zero: hold one reference for the duration of the call so
  // that code in Class_Terminate that copies Me does not delete us a second time.
  AddRef();
  try {
    in_->callProcedure(*cls_.terminate, this, {});
  } catch (...) {
    // Errors in Class_Terminate are dropped, as the script host does.
  }
}

DispId ScriptObject::FindMember(std::string_view name) const {
  // Only Public members are reachable by name; code inside the class reaches the
  // others through names resolved at compile time.
  int i = cls_.findMember(name);
  return i < 0 || !cls_.members[i].isPublic ? kDispIdUnknown : i + 1;
}

void ScriptObject::Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant& result) {
  Interpreter* in = interpreter();
  if (!in) RaiseError(kObjectRequired);
  int member = id == kDispIdValue ? cls_.defaultMember : id - 1;
  if (member < 0 || member >= static_cast<int>(cls_.members.size())) RaiseError(kNoSuchMember);
  const ClassMember& m = cls_.members[member];
  Ref<ScriptObject> keep(this);
  bool put = HasFlag(kind, InvokeKind::Let) || HasFlag(kind, InvokeKind::Set);
  if (m.field >= 0) {
    Variant& field = fields_[m.field];
    if (put) {
      if (args.size() == 1) field = args.back();
      else if (field.IsArray() && args.size() >= 2) {
        std::vector<int32_t> subs;
        for (size_t i = 0; i + 1 < args.size(); ++i) subs.push_back(args[i].ToLong());
        field.MutableArray().At(std::span<const int32_t>(subs)) = args.back();
      } else {
        RaiseError(kWrongArgCount);
      }
      return;
    }
    if (args.empty()) {
      result = field;
      return;
    }
    if (field.IsArray()) {
      std::vector<int32_t> subs;
      for (auto& a : args) subs.push_back(a.ToLong());
      result = field.AsArray()->At(std::span<const int32_t>(subs));
      return;
    }
    RaiseError(kTypeMismatch);
  }
  if (put) {
    const ProcDecl* p = (HasFlag(kind, InvokeKind::Set) && m.set) ? m.set : (m.let ? m.let : m.set);
    if (!p) RaiseError(kNoSuchMember);
    in->callProcedure(*p, this, args);
    return;
  }
  const ProcDecl* p = m.method ? m.method : m.get;
  if (!p) RaiseError(kNoSuchMember);
  result = in->callProcedure(*p, this, args);
}

Ref<Enumerator> ScriptObject::NewEnum() {
  RaiseError(kNotCollection);
}

}  // namespace qd::vbs
