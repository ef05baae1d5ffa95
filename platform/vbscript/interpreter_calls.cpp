// Calls: frames on the interpreter's value stack, built-in functions, procedures of the
// script with their by-reference arguments, members of script classes, and late-bound
// calls into automation objects.
#include <new>

#include "platform/automation/safe_array.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/interpreter_inline.h"

namespace qd::vbs {
namespace {

bool isVariableRef(const Expr& e) {
  return e.kind == ExprKind::Name &&
         (e.ref.kind == RefKind::Local || e.ref.kind == RefKind::Global || e.ref.kind == RefKind::Field);
}

}  // namespace

// --- calls ----------------------------------------------------------------------------

Variant Interpreter::evalCallGeneral(const Expr& e, Frame& f, bool statement) {
  const Expr& t = *e.a;
  if (t.kind == ExprKind::Name) {
    switch (t.ref.kind) {
      case RefKind::Builtin: checkBuiltinUse(*t.ref.builtin, statement); return callBuiltin(*t.ref.builtin, e.args, f);
      case RefKind::Global: {
        Global& g = *t.ref.global;
        if (g.proc) return callScript(*g.proc, nullptr, e.args, f);
        if (!g.declared) {
          if (module_.optionExplicit) raise(err::VariableUndefined, t.name);
          raise(err::TypeMismatch, t.name);
        }
        if (g.cls) raise(err::TypeMismatch, t.name);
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
        return callClassMember(*f.me, t.ref.index, statement ? InvokeKind::Method : InvokeKind::GetOrMethod, &e.args, f,
                               nullptr);
      default: raise(err::VariableUndefined, t.name);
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
    if (!v.AsObject()) raise(err::ObjectVariableNotSet);
    if (call.args.empty() && !call.argsInParens && statement) return v;
    Variant hold = v;
    return invokeObject(hold.AsObject(), kDispIdValue, statement ? InvokeKind::Method : InvokeKind::GetOrMethod,
                        &call.args, f);
  }
  if (call.args.empty()) return v;
  raise(err::TypeMismatch, call.a->kind == ExprKind::Name ? call.a->name : std::string());
}

void Interpreter::checkBuiltinUse(const Builtin& b, bool statement) {
  if (statement && b.use == BuiltinUse::ValueOnly) raise(err::UnsupportedVariableType, b.name);
  if (!statement && b.use == BuiltinUse::StatementOnly) raise(err::TypeMismatch, b.name);
}

Variant Interpreter::callBuiltin(const Builtin& b, const std::vector<ExprPtr>& args, Frame& f) {
  size_t n = args.size();
  if (static_cast<int>(n) < b.minArgs || static_cast<int>(n) > b.maxArgs) raise(err::WrongArgumentCount, b.name);
  Variant** slots;
  size_t base = top_;
  Variant* vals = pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  for (size_t i = 0; i < n; ++i) {
    vals[i] = eval(*args[i], f);
    if (!b.seesObjects && vals[i].IsObject()) vals[i] = vals[i].ValueOf();
  }
  return checkedString(b.fn(std::span<Variant>(vals, n), ctx_));
}

Object* Interpreter::objectOf(const Expr& member, Frame& f, Variant& holder) {
  if (member.a) {
    holder = eval(*member.a, f);
  } else {
    if (member.ref.kind != RefKind::Local) raise(505);
    holder = *f.slots[member.ref.index];
  }
  if (!holder.IsObject())
    raise(err::ObjectRequired, member.a && member.a->kind == ExprKind::Name ? member.a->name : std::string());
  if (!holder.AsObject())
    raise(err::ObjectRequired, member.a && member.a->kind == ExprKind::Name ? member.a->name : std::string());
  return holder.AsObject();
}

// The member a call site names, cached per site for objects of one kind (the key). The
// target tells how to reach it: for a C++ object called through its class's table, the
// member's entry (the site keeps its index in the table), so that the call skips Invoke
// and the lookup by id; for an object of a script class of this engine, the object.
DispId Interpreter::memberId(const Expr& member, Object* obj, MemberTarget* target) {
  const void* key = obj->MemberCacheKey();
  if (key && member.cacheType == key) [[likely]] {
    if (member.siteKind == SiteKind::ClassTable) {
      const MemberInfo& m = static_cast<const ClassInfo*>(key)->Members()[static_cast<size_t>(member.cacheId)];
      if (target) target->table = &m;
      return m.id;
    }
    if (target && member.siteKind == SiteKind::Script) {
      auto* so = static_cast<ScriptObject*>(obj);
      if (so->interpreter() == this) target->script = so;
    }
    return member.cacheId;
  }
  return resolveMember(member, obj, key, target);
}

DispId Interpreter::resolveMember(const Expr& member, Object* obj, const void* key, MemberTarget* target) {
  DispId id = obj->FindMember(member.name);
  if (id == kDispIdUnknown) raise(err::NotSupported, member.name);
  if (!key) return id;
  Expr& site = const_cast<Expr&>(member);
  site.cacheType = key;
  site.cacheId = id;
  site.siteKind = SiteKind::Invoke;
  if (key == obj->Class()) {
    const ClassInfo* info = static_cast<const ClassInfo*>(key);
    if (const MemberInfo* m = info->Member(id)) {
      site.siteKind = SiteKind::ClassTable;
      site.cacheId = static_cast<int>(m - info->Members().data());
      if (target) target->table = m;
    }
  } else if (auto* so = dynamic_cast<ScriptObject*>(obj)) {
    site.siteKind = SiteKind::Script;
    if (target && so->interpreter() == this) target->script = so;
  }
  return id;
}

// The variable of a field of a script object (a member id from memberId), or null for
// its other members. Reading or assigning it in place does what ScriptObject::Invoke
// does without arguments.
Variant* Interpreter::fieldOf(ScriptObject& obj, DispId id) {
  const ClassMember& m = obj.decl().members[static_cast<size_t>(id - 1)];
  return m.field >= 0 ? &obj.fields()[static_cast<size_t>(m.field)] : nullptr;
}

Variant Interpreter::callMember(const Expr& member, const std::vector<ExprPtr>* args, Frame& f, InvokeKind kind) {
  // obj.Name(...) on an object variable: the object is read in place and held by a
  // reference for the call (which may assign the variable), not copied as a Variant.
  if (member.a && member.a->kind == ExprKind::Name) {
    const Variant* v = variableValue(*member.a, f);
    if (v && v->IsObject() && v->AsObject()) {
      Ref<Object> hold(v->AsObject());
      MemberTarget target;
      DispId id = memberId(member, hold.get(), &target);
      if (target.script && (!args || args->empty()) && kind == InvokeKind::GetOrMethod) {
        if (const Variant* field = fieldOf(*target.script, id)) {
          onStep();
          return *field;
        }
      }
      return invokeObject(hold.get(), id, kind, args, f, nullptr, &target);
    }
  }
  Variant holder;
  Object* obj = objectOf(member, f, holder);
  MemberTarget target;
  DispId id = memberId(member, obj, &target);
  return invokeObject(obj, id, kind, args, f, nullptr, &target);
}

Variant Interpreter::invokeObject(Object* obj, DispId id, InvokeKind kind, const std::vector<ExprPtr>* args, Frame& f,
                                  const Variant* extra, const MemberTarget* target) {
  // The caller holds a reference to obj for the call.
  auto call = [&](std::span<Variant> values, Variant& result) {
    if (target && target->table) ClassInfo::Dispatch(*obj, *target->table, kind, values, result);
    else if (target && target->script) target->script->invokeMember(*this, id, kind, values, result);
    else obj->Invoke(id, kind, values, result);
  };
  size_t count = args ? args->size() : 0;
  size_t n = count + (extra ? 1 : 0);
  if (n == 0) {
    // obj.Count: no arguments to hold or to write back.
    onStep();
    Variant result;
    call({}, result);
    return result;
  }
  Variant** slots;
  size_t base = top_;
  Variant* vals = pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  for (size_t i = 0; i < count; ++i) {
    // The callee may write into its arguments: each gets a copy, literals without eval.
    const Expr& a = *(*args)[i];
    if (a.kind == ExprKind::Literal) vals[i] = a.value;
    else if (const Variant* v = readVariable(a, f)) vals[i] = *v;
    else vals[i] = eval(a, f);
  }
  if (extra) vals[count] = *extra;
  onStep();
  Variant result;
  try {
    call(std::span<Variant>(vals, n), result);
  } catch (const AutomationError& e) {
    // obj.Prop(i) where Prop takes no arguments: apply (i) to the value of obj.Prop,
    // as in WScript.Arguments(0).
    if (e.number() != err::WrongArgumentCount || count == 0 || extra || id == kDispIdValue) throw;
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

// Array elements passed by reference are copied in and written back after the call.
struct Interpreter::ElementRef {
  size_t param;
  Variant* array;
  std::vector<int32_t> subs;
};

Variant Interpreter::callScript(const ProcDecl& proc, ScriptObject* me, const std::vector<ExprPtr>& args,
                                Frame& caller) {
  size_t count = args.size();
  if (count != proc.params.size()) raise(err::WrongArgumentCount, proc.name);
  if (depth_ >= maxDepth_) raise(err::OutOfStackSpace);
  char here;
  if (stackBase_ && static_cast<size_t>(stackBase_ - &here) > stackBudget_) raise(err::OutOfStackSpace);
  onStep();
  Variant** slots;
  size_t base = top_;
  size_t n = static_cast<size_t>(proc.frameSize);
  pushFrame(n, slots);
  FrameGuard guard{*this, base, n};
  if (!proc.implicitNames.empty()) bindImplicitNames(proc, slots);
  // Made by the first array element passed by reference: most calls have none.
  std::unique_ptr<std::vector<ElementRef>> elementRefs;
  for (size_t i = 0; i < count; ++i) {
    const Expr& a = *args[i];
    // An operator expression (never a reference) computed in registers goes straight
    // into the parameter's slot.
    if (a.numeric) {
      FastNum v = evalNumber(a, caller);
      *slots[i] = v.ok() ? toVariant(v) : eval(a, caller);
      continue;
    }
    if (a.kind == ExprKind::Literal) {
      *slots[i] = a.value;
      continue;
    }
    if (!proc.params[i].byVal) {
      if (isVariableRef(a)) {
        // A local or a declared module variable: the slot refers to it.
        Variant* v = a.ref.kind == RefKind::Local ? caller.slots[a.ref.index] : declaredVariable(a);
        if (!v) v = lvalue(a, caller);
        if (v) {
          slots[i] = v;
          continue;
        }
      } else if (a.kind == ExprKind::Call && isVariableRef(*a.a) && !a.args.empty()) {
        Variant* arr = lvalue(*a.a, caller);
        if (arr && arr->IsArray()) {
          ElementRef r{i, arr, {}};
          subscripts(a.args, caller, r.subs);
          *slots[i] = arr->AsArray()->At(std::span<const int32_t>(r.subs));
          if (!elementRefs) elementRefs = std::make_unique<std::vector<ElementRef>>();
          elementRefs->push_back(std::move(r));
          continue;
        }
      }
    } else if (const Variant* v = readVariable(a, caller)) {
      // A variable passed by value: copied in place.
      *slots[i] = *v;
      continue;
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
  if (proc.code) runCode(*proc.code, f);
  else if (!proc.compileTried) runBody(proc, f);
  else runBlock(proc.body, f);
  if (elementRefs) {
    for (auto& r : *elementRefs) {
      if (r.array->IsArray()) r.array->MutableArray().At(std::span<const int32_t>(r.subs)) = *slots[r.param];
    }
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
      if (!field.IsArray()) raise(err::TypeMismatch, m.name);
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
    raise(err::TypeMismatch, m.name);
  }
  if (value) {
    const ProcDecl* p = (kind == InvokeKind::Set && m.set) ? m.set : (m.let ? m.let : m.set);
    if (!p) raise(err::NotSupported, m.name);
    // The new value is the last parameter of Property Let/Set.
    if (p->params.size() != list.size() + 1) raise(err::WrongArgumentCount, m.name);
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
  if (!p) raise(err::NotSupported, m.name);
  return callScript(*p, &obj, list, f);
}

}  // namespace qd::vbs
