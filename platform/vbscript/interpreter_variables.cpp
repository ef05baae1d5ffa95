// Variables and array elements: finding where a name's value lives, subscripts, and the
// general assignment (Let and Set) to variables, array elements and object members.
#include "platform/automation/safe_array.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/interpreter_inline.h"

namespace qd::vbs {

// Where a resolved name stores its value: null for procedures and classes, and for a field when
// there is no Me object.
Variant* Interpreter::lvalue(const Expr& e, Frame& f) {
  switch (e.ref.kind) {
    case RefKind::Local: return f.slots[e.ref.index];
    case RefKind::Global: {
      Global& g = *e.ref.global;
      if (g.proc || g.cls) return nullptr;
      // A first store to an undeclared module variable declares it; under Option Explicit it
      // raises VariableUndefined with the name instead.
      if (!g.declared) {
        if (module_.optionExplicit) raise(err::VariableUndefined, e.name);
        g.declared = true;
      }
      return &g.value;
    }
    case RefKind::Field: return f.me ? &f.me->fields()[e.ref.index] : nullptr;
    default: return nullptr;
  }
}

// Like lvalue, but raises IllegalAssignment instead of returning null, also for targets that are
// not names.
Variant* Interpreter::writableVariable(const Expr& e, Frame& f) {
  if (e.kind != ExprKind::Name) raise(err::IllegalAssignment);
  Variant* v = lvalue(e, f);
  if (!v) raise(err::IllegalAssignment, e.name);
  return v;
}

// The variable a resolved name stands for, when reading it runs no code; else null.
Variant* Interpreter::variableValue(const Expr& e, Frame& f) {
  switch (e.ref.kind) {
    case RefKind::Local: return f.slots[e.ref.index];
    case RefKind::Field: return f.me ? &f.me->fields()[e.ref.index] : nullptr;
    case RefKind::Global: {
      Global& g = *e.ref.global;
      // Unlike lvalue, this never declares the variable: an undeclared name under Option Explicit
      // gives null, and the caller's general path decides what to raise.
      if (g.proc || g.cls || (!g.declared && module_.optionExplicit)) return nullptr;
      return &g.value;
    }
    default: return nullptr;
  }
}

// One array index: Long and Integer values are taken as they are, Null raises InvalidUseOfNull,
// anything else goes through ToLong. A missing argument, as in a(, 1), raises SubscriptOutOfRange.
int32_t Interpreter::subscript(const Expr& e, Frame& f) {
  if (e.kind == ExprKind::Missing) raise(err::SubscriptOutOfRange);
  Variant tmp;
  const Variant& v = operand(e, f, tmp);
  if (v.Type() == VarType::Long) return v.AsLong();
  if (v.Type() == VarType::Integer) return v.AsInteger();
  if (v.IsNull()) raise(err::InvalidUseOfNull);
  return v.ToLong();
}

void Interpreter::subscripts(const std::vector<ExprPtr>& args, Frame& f, std::vector<int32_t>& out) {
  // Clearing first lets a caller reuse one vector for several statements.
  out.clear();
  for (const auto& a : args) out.push_back(subscript(*a, f));
}

// The value is turned into what Let or Set stores before the target is looked at. Set needs an
// object, and Let stores an object's default value, so x = obj stores obj's value, not the
// reference.
void Interpreter::assign(const Expr& target, Variant value, Frame& f, bool isSet) {
  if (isSet) {
    if (!value.IsObject()) raise(err::ObjectRequired);
  } else if (value.IsObject()) {
    value = value.ValueOf();
  }
  switch (target.kind) {
    case ExprKind::Name: {
      // A name bound to a method of Me's class is a property: its Let or Set procedure runs with
      // the value.
      if (target.ref.kind == RefKind::Method) {
        callClassMember(*f.me, target.ref.index, isSet ? InvokeKind::Set : InvokeKind::Let, nullptr, f, &value);
        return;
      }
      Variant* v = lvalue(target, f);
      if (!v) raise(err::IllegalAssignment, target.name);
      *v = std::move(value);
      return;
    }
    case ExprKind::Member: {
      Variant holder;
      Object* obj = objectOf(target, f, holder);
      MemberTarget member;
      DispId id = memberId(target, obj, &member);
      // A script object's field takes the value directly, with no dispatch; other members go
      // through invokeObject.
      if (member.script) {
        if (Variant* field = fieldOf(*member.script, id)) {
          // holder keeps the object alive while the old value is released.
          onStep();
          *field = std::move(value);
          return;
        }
      }
      invokeObject(obj, id, isSet ? InvokeKind::Set : InvokeKind::Let, nullptr, f, &value, &member);
      return;
    }
    case ExprKind::Call: {
      const Expr& t = *target.a;
      InvokeKind kind = isSet ? InvokeKind::Set : InvokeKind::Let;
      if (t.kind == ExprKind::Member) {
        Variant holder;
        Object* obj = objectOf(t, f, holder);
        MemberTarget member;
        DispId id = memberId(t, obj, &member);
        invokeObject(obj, id, kind, &target.args, f, &value, &member);
        return;
      }
      if (t.kind == ExprKind::Name && t.ref.kind == RefKind::Method) {
        callClassMember(*f.me, t.ref.index, kind, &target.args, f, &value);
        return;
      }
      // A name that is not a variable raises IllegalAssignment. Any other expression is evaluated
      // into holder, and its array or object takes the value.
      Variant* var = t.kind == ExprKind::Name ? lvalue(t, f) : nullptr;
      Variant holder;
      if (!var) {
        if (t.kind == ExprKind::Name) raise(err::IllegalAssignment, t.name);
        holder = eval(t, f);
        var = &holder;
      }
      if (var->IsArray()) {
        // A single subscript skips building the vector and goes to At as a span of one index.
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
        if (!var->AsObject()) raise(err::ObjectVariableNotSet);
        Variant obj = *var;
        invokeObject(obj.AsObject(), kDispIdValue, kind, &target.args, f, &value);
        return;
      }
      // A target that is neither an array nor an object raises TypeMismatch, naming the variable
      // when the target is a name.
      raise(err::TypeMismatch, t.kind == ExprKind::Name ? t.name : std::string());
    }
    default: raise(err::IllegalAssignment);
  }
}

}  // namespace qd::vbs
