// Objects of the script's classes: fields, Property Get/Let/Set and methods reached by
// name from outside the script, Class_Terminate when the last reference goes.
#include "platform/automation/safe_array.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter.h"

namespace qd::vbs {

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
  struct ReleaseFields {
    std::vector<Variant>& fields;
    ~ReleaseFields() { ReleaseValues(fields); }  // a long chain of objects must not recurse
  } releaseFields{fields_};
  if (!cls_.terminate || !*alive_) return;
  // The count is already zero: hold one reference for the duration of the call so
  // that code in Class_Terminate that copies Me does not delete us a second time.
  AddRef();
  // The call counts towards the depth limit until its frame is gone: releasing its
  // variables can run another Class_Terminate (one that makes a new instance of its
  // class, say), which must meet the limit instead of recursing without end.
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{++in_->depth_};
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
  if (!in) RaiseError(err::ObjectRequired);
  Ref<ScriptObject> keep(this);
  invokeMember(*in, id, kind, args, result);
}

void ScriptObject::invokeMember(Interpreter& in, DispId id, InvokeKind kind, std::span<Variant> args, Variant& result) {
  int member = id == kDispIdValue ? cls_.defaultMember : id - 1;
  if (member < 0 || member >= static_cast<int>(cls_.members.size())) RaiseError(err::NotSupported);
  const ClassMember& m = cls_.members[member];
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
        RaiseError(err::WrongArgumentCount);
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
    RaiseError(err::TypeMismatch);
  }
  if (put) {
    const ProcDecl* p = (HasFlag(kind, InvokeKind::Set) && m.set) ? m.set : (m.let ? m.let : m.set);
    if (!p) RaiseError(err::NotSupported);
    in.callProcedure(*p, this, args);
    return;
  }
  const ProcDecl* p = m.method ? m.method : m.get;
  if (!p) RaiseError(err::NotSupported);
  result = in.callProcedure(*p, this, args);
}

Ref<Enumerator> ScriptObject::NewEnum() { RaiseError(err::ObjectNotCollection); }

}  // namespace qd::vbs
