// The interpreter's entry points, its limits and the statements: the loop over a block
// and the dispatch of each statement. Expressions, variables, the numeric path and calls
// are in the interpreter_*.cpp files beside this one.
#include "platform/vbscript/interpreter.h"

#include <pthread.h>

#include <memory>
#include <new>

#include "platform/automation/safe_array.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter_inline.h"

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

// Current exception as error info; rethrows what scripts must not handle.
ErrorInfo currentErrorInfo() {
  try {
    throw;
  } catch (const AutomationError& e) {
    return e.info();
  } catch (const std::bad_alloc&) {
    return MakeRuntimeError(err::OutOfMemory);
  }
}

}  // namespace

// --- construction and limits ----------------------------------------------------------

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

// Description is the standard text; the name goes beside it for the host's message.
void Interpreter::raise(int number, const std::string& name) {
  ErrorInfo info;
  info.number = number;
  info.source = kVBScriptRuntimeSource;
  info.description = ErrorTextOrUnknown(number);
  errorName_ = name;
  errorNameNumber_ = number;
  RaiseError(std::move(info));
}

void Interpreter::checkLimits() {
  countdown_ = 1024;
  steps_ += 1024;
  if (stepLimit_ && steps_ >= stepLimit_) throw ScriptAborted();
  if (timeLimit_.count() > 0 && std::chrono::steady_clock::now() - started_ > timeLimit_) throw ScriptAborted();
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
  if (args.size() != proc.params.size()) raise(err::WrongArgumentCount, proc.name);
  if (depth_ >= maxDepth_) raise(err::OutOfStackSpace);
  // (Entry may have just taken the stack base inside this frame: the distance is signed.)
  char here;
  if (stackBase_ && stackBase_ - &here > static_cast<ptrdiff_t>(stackBudget_)) raise(err::OutOfStackSpace);
  Variant** slots;
  size_t base = top_;
  size_t n = static_cast<size_t>(proc.frameSize);
  pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  bindImplicitNames(proc, slots);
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
  return std::move(*slots[proc.resultSlot]);
}

Ref<Object> Interpreter::newInstance(const ClassDecl& cls) {
  Ref<ScriptObject> obj(new ScriptObject(*this, cls));
  if (cls.initialize) callProcedure(*cls.initialize, obj.get(), {});
  return obj;
}

// --- statements -----------------------------------------------------------------------

Flow Interpreter::execBlock(const Block& block, Frame& f) { return runBlock(block, f); }

// The other assignments; the numeric path has been tried (or does not apply).
void Interpreter::assignStatement(const Stmt& s, Frame& f) {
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

// A test of If, ElseIf, Do, While or Select Case. Under On Error Resume Next an error
// in it goes to Err and the script resumes with the statement that follows the test in
// the source: the caller gets `resumeInto` (true: the block after the test runs).
bool Interpreter::testCondition(const Expr& e, Frame& f, bool resumeInto) {
  // A comparison of whole numbers (If n < 2) is decided here; it cannot fail.
  if (e.whole) {
    Whole w = evalWhole(e, f);
    if (w.type != VarType::Empty) return w.v != 0;
  }
  if (!f.resumeNext) return evalCondition(e, f);
  try {
    return evalCondition(e, f);
  } catch (const AutomationError&) {
    SetCurrentError(currentErrorInfo());
  } catch (const std::bad_alloc&) {
    SetCurrentError(currentErrorInfo());
  }
  return resumeInto;
}

// The header of Select Case, For, For Each or With. Under On Error Resume Next an error
// in it goes to Err and the result is false (the caller decides what runs then).
template <class Header>
bool Interpreter::evalHeader(Frame& f, Header&& header) {
  if (!f.resumeNext) {
    header();
    return true;
  }
  try {
    header();
    return true;
  } catch (const AutomationError&) {
    SetCurrentError(currentErrorInfo());
  } catch (const std::bad_alloc&) {
    SetCurrentError(currentErrorInfo());
  }
  return false;
}

Flow Interpreter::execIf(const Stmt& s, Frame& f) {
  for (size_t i = 0; i < s.conds.size(); ++i) {
    const Expr& c = *s.conds[i];
    // If n < 2: a comparison of whole numbers is decided here; it cannot fail.
    Whole w = c.whole ? evalWhole(c, f) : Whole{};
    if (w.type != VarType::Empty ? w.v != 0 : testCondition(c, f, true)) return runBlock(s.blocks[i], f);
  }
  if (s.blocks.size() > s.conds.size()) return runBlock(s.blocks.back(), f);
  return Flow::Normal;
}

Flow Interpreter::execStmt(const Stmt& s, Frame& f) {
  switch (s.kind) {
    case StmtKind::Assign: runAssign(s, f); return Flow::Normal;
    case StmtKind::Set: assign(*s.target, eval(*s.value, f), f, true); return Flow::Normal;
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
      struct Clear {
        Variant& v;
        ~Clear() { v.Clear(); }
      } clear{slot};
      if (!evalHeader(f, [&] { slot = eval(*s.target, f); })) slot.Clear();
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
    case StmtKind::Nop: return Flow::Normal;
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

// Under On Error Resume Next an error in the tested expression runs no Case, an error
// in a Case value runs that Case's statements (the statements that follow it in the
// source).
Flow Interpreter::execSelect(const Stmt& s, Frame& f) {
  Variant subject;
  if (!evalHeader(f, [&] { subject = eval(*s.target, f); })) return Flow::Normal;
  for (size_t i = 0; i < s.cases.size(); ++i) {
    const auto& values = s.cases[i];
    if (values.empty()) return execBlock(s.blocks[i], f);  // Case Else
    for (const auto& v : values) {
      uint8_t flags = v->kind == ExprKind::Literal ? kRightIsLiteral : kCompareNone;
      if (s.target->kind == ExprKind::Literal) flags |= kLeftIsLiteral;
      bool match;
      try {
        match = OpEq(subject, eval(*v, f), CompareMode::Binary, flags).IsTrue();
      } catch (const AutomationError&) {
        if (!f.resumeNext) throw;
        SetCurrentError(currentErrorInfo());
        match = true;
      }
      if (match) return execBlock(s.blocks[i], f);
    }
  }
  return Flow::Normal;
}

namespace {

bool isSmallInt(const Variant& v) { return v.Type() == VarType::Integer || v.Type() == VarType::Long; }
int64_t smallInt(const Variant& v) { return v.Type() == VarType::Integer ? v.AsInteger() : v.AsLong(); }

// A bound of For: an object gives its default value, a string the number it holds (as
// a Double); the bounds are converted once, before the loop.
Variant forBound(Variant v) {
  if (v.IsObject()) v = v.ValueOf();
  if (v.IsNull()) RaiseError(err::InvalidUseOfNull);
  if (v.IsString()) v = Variant(v.ToDouble());
  return v;
}

}  // namespace

Flow Interpreter::execFor(const Stmt& s, Frame& f) {
  Variant start, limit, step, counter;
  Variant* var = nullptr;
  bool headerRan = evalHeader(f, [&] {
    start = forBound(eval(*s.value, f));
    limit = forBound(eval(*s.limit, f));
    step = s.step ? forBound(eval(*s.step, f)) : Variant(int16_t(1));
    // The counter takes the widest type of the three (Integer for 1 To 10).
    counter = OpAdd(start, OpSub(OpMul(limit, Variant(int16_t(0))), OpMul(step, Variant(int16_t(0)))));
    var = writableVariable(*s.target, f);
  });
  if (!headerRan) {
    // Under On Error Resume Next a failed header runs the body once.
    Flow flow = runBlock(s.blocks[0], f);
    return flow == Flow::ExitFor ? Flow::Normal : flow;
  }
  bool descending = step.ToDouble() < 0;
  *var = counter;
  if (isSmallInt(counter) && isSmallInt(limit) && isSmallInt(step)) {
    // Whole-number bounds: the counter is kept in a register and stored after each step.
    // When the body leaves the variable with another type, or the next value would not
    // fit the counter's type, the general loop below takes over.
    VarType type = counter.Type();
    int64_t last = smallInt(limit), by = smallInt(step);
    int64_t low = type == VarType::Integer ? INT16_MIN : INT32_MIN;
    int64_t high = type == VarType::Integer ? INT16_MAX : INT32_MAX;
    const Block& body = s.blocks[0];
    int64_t x = smallInt(*var);
    while (true) {
      if (descending ? x < last : x > last) return Flow::Normal;
      onStep();
      Flow flow = runBlock(body, f);
      if (flow == Flow::ExitFor) return Flow::Normal;
      if (flow != Flow::Normal) return flow;
      if (var->Type() != type) break;
      x = smallInt(*var) + by;  // the body may have assigned the variable
      if (x < low || x > high) break;
      *var = type == VarType::Integer ? Variant(static_cast<int16_t>(x)) : Variant(static_cast<int32_t>(x));
    }
    *var = OpAdd(*var, step);
  }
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
    Flow flow = runBlock(s.blocks[0], f);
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
  Ref<Enumerator> en;
  bool headerRan = evalHeader(f, [&] {
    Variant collection = eval(*s.value, f);
    if (!collection.IsArray() && !collection.IsObject()) raise(err::ObjectNotCollection);
    if (collection.IsObject() && collection.AsObject()) {
      try {
        en = collection.AsObject()->NewEnum();
      } catch (const AutomationError& e) {
        if (e.number() == err::NotSupported) raise(err::ObjectNotCollection);
        throw;
      }
    } else {
      en = EnumerateVariant(collection);
    }
  });
  if (!headerRan) {
    // Under On Error Resume Next a failed header runs the body once.
    Flow flow = runBlock(s.blocks[0], f);
    return flow == Flow::ExitFor ? Flow::Normal : flow;
  }
  Variant item;
  while (en->Next(item)) {
    onStep();
    *writableVariable(*s.target, f) = std::move(item);
    item = Variant();
    Flow flow = runBlock(s.blocks[0], f);
    if (flow == Flow::ExitFor) break;
    if (flow != Flow::Normal) return flow;
  }
  return Flow::Normal;
}

Flow Interpreter::execDo(const Stmt& s, Frame& f) {
  bool isWhileWend = s.exitKind == ExitKind::Property;
  while (true) {
    onStep();
    // A failed test before the body resumes in the body, one after it past the loop.
    if (s.doKind == DoKind::WhileBefore && !testCondition(*s.value, f, true)) break;
    if (s.doKind == DoKind::UntilBefore && testCondition(*s.value, f, false)) break;
    Flow flow = runBlock(s.blocks[0], f);
    if (flow == Flow::ExitDo && !isWhileWend) break;
    if (flow != Flow::Normal) return flow;
    if (s.doKind == DoKind::WhileAfter && !testCondition(*s.value, f, false)) break;
    if (s.doKind == DoKind::UntilAfter && testCondition(*s.value, f, true)) break;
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
    if (upper < -1) RaiseError(err::SubscriptOutOfRange);
    if (upper == INT32_MAX) raise(err::OutOfMemory);
    uint64_t count = static_cast<uint64_t>(upper) + 1;
    bounds.push_back({0, upper + 1});
    elements = count && elements > (uint64_t(1) << 62) / count ? uint64_t(1) << 62 : elements * count;
  }
  if (maxArrayElements_ && elements > maxArrayElements_) raise(err::OutOfMemory);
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
      if (var->AsArray()->IsFixed() || var->AsArray()->IsLocked()) raise(err::ArrayFixedOrLocked);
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
    if (!var->IsArray()) raise(err::TypeMismatch, item.name);
    var->MutableArray().Erase();
  }
}

}  // namespace qd::vbs
