#pragma once
// Late-bound objects.
//
// qd::Object is the reference-counted base of every object a script or host
// reaches by name. C++ code calls members directly; late binding goes through
//   DispId id = obj->GetMemberId("Item");          // case-insensitive, 438 if unknown
//   obj->Invoke(id, InvokeKind::GetOrMethod, args, result);
// Arguments are in source order (not reversed as in COM). The callee may write
// back into args (by-reference parameters). An omitted optional argument is
// passed as Variant::Missing(). For Let and Set the new value is the LAST
// element of args (after the index arguments, as COM's DISPID_PROPERTYPUT).
//
// Declaring a class's members (a static table, built once):
//
//   class Counter : public qd::Object {
//    public:
//     const qd::ClassInfo* Class() const override { return &kClass(); }
//     int32_t value = 0;
//     static const qd::ClassInfo& kClass() {
//       static const qd::ClassInfo info = qd::ClassBuilder<Counter>("Counter")
//           .Property("Value", [](Counter& c) { return qd::Variant(c.value); },
//                              [](Counter& c, const qd::Variant& v) { c.value = v.ToLong(); })
//           .Default()                       // Value is the default member (dispid 0)
//           .Get("Twice", [](Counter& c) { return c.value * 2; })
//           .Method("Add", [](Counter& c, qd::Args a) {
//              c.value += a.Has(0) ? a[0].ToLong() : 1;   // optional argument
//              return qd::Variant(c.value); }, {0, 1})
//           .Build();
//       return info;
//     }
//   };
//
// Handlers take (T&) or (T&, Args) and return anything a Variant is built from
// (or void); letters/setters take (T&, const Variant&) or (T&, Args, const Variant&).
// Member functions bind directly:
//   .Property("Name", &T::get_Name, &T::put_Name)   .Method("Find", &T::Find)
// each argument converted to the parameter's type (Variant as passed; std::string,
// std::string_view, int32_t, long, int16_t, bool, double through the builder's
// Conversions, by default Variant's own ToString/ToLong/ToInteger/ToBool/ToDouble
// with their errors). Getter(&T::Name) / Setter(&T::Name) pick one accessor of an
// overloaded name; .Property("Mode", &T::mode) reads and assigns a data member.
// Such a method takes exactly as many arguments as the member has parameters
// unless an arity is given; a Variant parameter past the end of a shorter call
// receives Variant::Missing(), any other raises 449 as Args does. The member may
// belong to T or to the class T's Interface() returns (a view of an interface).
// Ids are given in declaration order from 1; Default() makes the last member 0.
// Arity {min, max} is checked before the handler runs (max -1: no limit):
// too few arguments raise 449, too many 450. Handlers taking only (T&) get {0, 0}.
//
// A script engine may cache the id per call site keyed by MemberCacheKey():
// objects with the same non-null key map names to the same ids.
// An object whose Class() is not null is called through that table and does not
// override Invoke (objects that resolve names themselves return no Class()): an engine
// may then find the member once (ClassInfo::Member) and call ClassInfo::Dispatch itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/ref.h"
#include "platform/automation/variant.h"

namespace qd {

using DispId = int32_t;
inline constexpr DispId kDispIdValue = 0;     // default member
inline constexpr DispId kDispIdUnknown = -1;  // FindMember's "no such member"
inline constexpr DispId kDispIdNewEnum = -4;  // _NewEnum

// COM's DISPATCH_ flags. Reading `x = obj.Name` or calling `obj.Name(a)` as an
// expression passes GetOrMethod; a statement call `obj.Name a` passes Method.
enum class InvokeKind : uint8_t { Method = 1, Get = 2, GetOrMethod = 3, Let = 4, Set = 8 };
constexpr bool HasFlag(InvokeKind kind, InvokeKind flag) noexcept {
  return (static_cast<uint8_t>(kind) & static_cast<uint8_t>(flag)) != 0;
}

// Argument list of a call, as seen by a member handler.
class Args {
 public:
  Args() = default;
  Args(std::span<Variant> items) noexcept : items_(items) {}
  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  // Element i (writable, for by-reference parameters). Raises 449 when i is past the end.
  Variant& operator[](size_t i) const;
  // True when argument i was passed and is not Missing.
  bool Has(size_t i) const noexcept { return i < items_.size() && !items_[i].IsMissing(); }
  // Argument i, or fallback when it was omitted.
  Variant Opt(size_t i, Variant fallback) const { return Has(i) ? items_[i] : std::move(fallback); }
  std::span<Variant> span() const noexcept { return items_; }

 private:
  std::span<Variant> items_;
};

class ClassInfo;
class Enumerator;

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int32_t RefCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

  // The member table of the class; null for objects that resolve names themselves.
  virtual const ClassInfo* Class() const { return nullptr; }
  // Class name as VBScript's TypeName prints it. Defaults to Class()->Name().
  virtual std::string_view TypeName() const;

  // Name -> id, case-insensitive; kDispIdUnknown when the name is not a member.
  virtual DispId FindMember(std::string_view name) const;
  // As FindMember, raising 438 for an unknown name.
  DispId GetMemberId(std::string_view name) const;
  // Calls a member. The default implementation dispatches through Class();
  // an unknown id or a kind the member does not support raises 438.
  virtual void Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant& result);
  // For Each support; raises 438 unless overridden.
  virtual Ref<Enumerator> NewEnum();
  // Names map to ids the same way for every object with the same key; null
  // means "do not cache" (objects whose members change at run time).
  virtual const void* MemberCacheKey() const { return Class(); }

  // Conveniences for C++ callers (look the name up each time).
  Variant Get(std::string_view name, std::span<Variant> args = {});
  Variant Get(std::string_view name, std::initializer_list<Variant> args);
  void Let(std::string_view name, const Variant& value);
  void Set(std::string_view name, const Variant& value);
  Variant Call(std::string_view name, std::span<Variant> args = {});
  Variant Call(std::string_view name, std::initializer_list<Variant> args);
  // Default member's value (dispid 0, Get); 438 when there is none.
  Variant DefaultValue();

 private:
  mutable std::atomic<int32_t> refs_{0};
};

// For Each: Next fills item and returns true, or returns false at the end.
class Enumerator : public Object {
 public:
  virtual bool Next(Variant& item) = 0;
  virtual void Reset() {}
  std::string_view TypeName() const override { return "Object"; }
};

// Enumerates a snapshot of values (what most collections hand out).
class VectorEnumerator : public Enumerator {
 public:
  explicit VectorEnumerator(std::vector<Variant> items) : items_(std::move(items)) {}
  bool Next(Variant& item) override;
  void Reset() override { position_ = 0; }

 private:
  std::vector<Variant> items_;
  size_t position_ = 0;
};

// For Each over a Variant: arrays (first subscript fastest) or objects
// (NewEnum). Raises 424 for Nothing and 13 for values that cannot be enumerated.
Ref<Enumerator> EnumerateVariant(const Variant& v);

// --- member tables ---------------------------------------------------------

struct Arity {
  int16_t min = 0;
  int16_t max = -1;  // -1: no upper limit
};

using GetHandler = std::function<Variant(Object&, Args)>;
using PutHandler = std::function<void(Object&, Args, const Variant&)>;

struct MemberInfo {
  std::string name;
  DispId id = kDispIdUnknown;
  Arity arity;      // index/argument count (Let/Set: without the value)
  GetHandler get;   // property get
  PutHandler let;   // property let
  PutHandler set;   // property set (object); Let is used when absent
  GetHandler call;  // method
};

class ClassInfo {
 public:
  ClassInfo() = default;
  ClassInfo(std::string name, std::vector<MemberInfo> members);

  std::string_view Name() const noexcept { return name_; }
  DispId Find(std::string_view name) const noexcept;  // kDispIdUnknown if absent
  const MemberInfo* Member(DispId id) const noexcept;
  const std::vector<MemberInfo>& Members() const noexcept { return members_; }
  // Dispatches to the member's handler, checking arity; raises 438 for an
  // unknown id or unsupported kind (e.g. Let on a read-only property).
  void Invoke(Object& self, DispId id, InvokeKind kind, std::span<Variant> args, Variant& result) const;
  // The same for a member already found: what Invoke does after the lookup.
  static void Dispatch(Object& self, const MemberInfo& m, InvokeKind kind, std::span<Variant> args, Variant& result);

 private:
  std::string name_;
  std::vector<MemberInfo> members_;  // by id order of declaration
  std::vector<uint32_t> byName_;     // indices into members_, sorted by name (ASCII, no case)
  std::vector<int32_t> byId_;        // id -> index; -1 when none (ids are small)
};

// The automation standard conversions of an argument to a member's parameter.
struct VariantConversions {
  static std::string ToString(const Variant& v) { return v.ToString(); }
  static int32_t ToLong(const Variant& v) { return v.ToLong(); }
  static int16_t ToInteger(const Variant& v) { return v.ToInteger(); }
  static bool ToBool(const Variant& v) { return v.ToBool(); }
  static double ToDouble(const Variant& v) { return v.ToDouble(); }
};

namespace detail {
template <class R>
Variant ToVariantResult(R&& r) {
  if constexpr (std::is_same_v<std::decay_t<R>, Variant>) {
    return std::forward<R>(r);
  } else {
    return Variant(std::forward<R>(r));
  }
}

// The class and parameters of a member function pointer.
template <class M>
struct MemberFn : std::false_type {};
template <class R, class C, class... P>
struct MemberFn<R (C::*)(P...)> : std::true_type {
  using Class = C;
  static constexpr size_t kParams = sizeof...(P);
};
template <class R, class C, class... P>
struct MemberFn<R (C::*)(P...) const> : MemberFn<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct MemberFn<R (C::*)(P...) noexcept> : MemberFn<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct MemberFn<R (C::*)(P...) const noexcept> : MemberFn<R (C::*)(P...)> {};

// A value converted to parameter type P.
template <class P, class Conv>
decltype(auto) ConvertTo(const Variant& v) {
  using D = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<D, Variant>) {
    return v;
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    return Conv::ToString(v);  // a view parameter reads the converted text, alive for the call
  } else if constexpr (std::is_same_v<D, int32_t> || std::is_same_v<D, long>) {
    return Conv::ToLong(v);  // a C++ long receives the automation Long
  } else if constexpr (std::is_same_v<D, int16_t>) {
    return Conv::ToInteger(v);
  } else if constexpr (std::is_same_v<D, bool>) {
    return Conv::ToBool(v);
  } else if constexpr (std::is_same_v<D, double>) {
    return Conv::ToDouble(v);
  } else {
    static_assert(sizeof(D) == 0, "no conversion from an argument to this parameter type");
  }
}

// Argument i as parameter type P; a Variant parameter past the end is Missing.
template <class P, class Conv>
auto ArgumentAs(Args a, size_t i) {
  if constexpr (std::is_same_v<std::remove_cvref_t<P>, Variant>) {
    return i < a.size() ? a[i] : Variant::Missing();
  } else {
    return ConvertTo<P, Conv>(a[i]);
  }
}

// Calls a member function with the arguments converted to its parameter types;
// Let passes the new value as the last parameter (a property letter).
template <class Conv, class M>
struct Caller;
template <class Conv, class R, class C, class... P>
struct Caller<Conv, R (C::*)(P...)> {
  template <class Fn>
  static R Call(Fn fn, C& target, Args a) {
    return [&]<size_t... I>(std::index_sequence<I...>)->R { return (target.*fn)(ArgumentAs<P, Conv>(a, I)...); }
    (std::index_sequence_for<P...>());
  }
  template <class Fn>
  static void Let(Fn fn, C& target, Args a, const Variant& v) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      using Params = std::tuple<P...>;
      constexpr size_t n = sizeof...(P);
      (target.*fn)(ArgumentAs<std::tuple_element_t<I, Params>, Conv>(a, I)...,
                   ConvertTo<std::tuple_element_t<n - 1, Params>, Conv>(v));
    }
    (std::make_index_sequence<sizeof...(P) - 1>());
  }
};
template <class Conv, class R, class C, class... P>
struct Caller<Conv, R (C::*)(P...) const> {
  template <class Fn>
  static R Call(Fn fn, const C& target, Args a) {
    return [&]<size_t... I>(std::index_sequence<I...>)->R { return (target.*fn)(ArgumentAs<P, Conv>(a, I)...); }
    (std::index_sequence_for<P...>());
  }
};
template <class Conv, class R, class C, class... P>
struct Caller<Conv, R (C::*)(P...) noexcept> : Caller<Conv, R (C::*)(P...)> {};
template <class Conv, class R, class C, class... P>
struct Caller<Conv, R (C::*)(P...) const noexcept> : Caller<Conv, R (C::*)(P...) const> {};
}  // namespace detail

// Pick the getter or the setter of a property whose C++ accessors share one
// name (Pattern() / Pattern(text)):
//   .Property("Pattern", Getter(&RegExp::Pattern), Setter(&RegExp::Pattern))
template <class R, class C>
constexpr auto Getter(R (C::*getter)()) {
  return getter;
}
template <class R, class C>
constexpr auto Getter(R (C::*getter)() const) {
  return getter;
}
template <class R, class C, class P>
constexpr auto Setter(R (C::*setter)(P)) {
  return setter;
}

template <class T, class Conversions = VariantConversions>
class ClassBuilder {
 public:
  explicit ClassBuilder(std::string name) : name_(std::move(name)) {}

  // Read-only property.
  template <class G>
  ClassBuilder& Get(std::string name, G getter, Arity arity = {0, -2}) {
    MemberInfo m = NewMember(std::move(name));
    m.get = WrapGet(std::move(getter), arity);
    m.arity = arity;
    members_.push_back(std::move(m));
    return *this;
  }
  // Read/write property (Let).
  template <class G, class L>
  ClassBuilder& Property(std::string name, G getter, L letter, Arity arity = {0, -2}) {
    Get(std::move(name), std::move(getter), arity);
    members_.back().let = WrapPut(std::move(letter));
    return *this;
  }
  // Read/write property on a data member of T: reads it, assigns the converted value.
  template <class D, class C>
  requires(!std::is_function_v<D> && std::is_base_of_v<C, T>) ClassBuilder& Property(std::string name, D C::*member) {
    return Property(std::move(name), member, member);
  }
  // Object property (Set); also accepts Let with an object value.
  template <class G, class S>
  ClassBuilder& ObjectProperty(std::string name, G getter, S setter, Arity arity = {0, -2}) {
    Get(std::move(name), std::move(getter), arity);
    members_.back().set = WrapPut(std::move(setter));
    return *this;
  }
  // Write-only property.
  template <class L>
  ClassBuilder& Put(std::string name, L letter, Arity arity = {0, 0}) {
    MemberInfo m = NewMember(std::move(name));
    m.let = WrapPut(std::move(letter));
    m.arity = arity;
    members_.push_back(std::move(m));
    return *this;
  }
  // Method (Sub or Function; a void handler returns Empty).
  template <class F>
  ClassBuilder& Method(std::string name, F fn, Arity arity = {0, -2}) {
    MemberInfo m = NewMember(std::move(name));
    m.arity = arity;
    m.call = WrapGet(std::move(fn), m.arity);
    members_.push_back(std::move(m));
    return *this;
  }
  // Adds a Let handler to the last member (an indexed property: Item(key) = v).
  template <class L>
  ClassBuilder& WithLet(L letter) {
    members_.back().let = WrapPut(std::move(letter));
    return *this;
  }
  template <class S>
  ClassBuilder& WithSet(S setter) {
    members_.back().set = WrapPut(std::move(setter));
    return *this;
  }
  // Makes the last member the default member (dispid 0).
  ClassBuilder& Default() {
    members_.back().id = kDispIdValue;
    return *this;
  }

  ClassInfo Build() { return ClassInfo(std::move(name_), std::move(members_)); }

 private:
  MemberInfo NewMember(std::string name) {
    MemberInfo m;
    m.name = std::move(name);
    m.id = nextId_++;
    return m;
  }

  // The object a member of class C is called on: T itself, or the interface a
  // view of T hands out.
  template <class C>
  static C& TargetOf(T& self) {
    if constexpr (std::is_base_of_v<C, T>) {
      return self;
    } else {
      return self.Interface();
    }
  }

  // arity.max == -2 means "not given": (T&) handlers get {0,0}, (T&, Args) {0,-1},
  // member functions as many as they have parameters.
  template <class G>
  static GetHandler WrapGet(G g, Arity& arity) {
    if constexpr (!std::is_invocable_v<G&, T&, Args> && !std::is_invocable_v<G&, T&> && detail::MemberFn<G>::value) {
      using C = typename detail::MemberFn<G>::Class;
      using Caller = detail::Caller<Conversions, G>;
      constexpr auto n = static_cast<int16_t>(detail::MemberFn<G>::kParams);
      if (arity.max == -2) arity = {n, n};
      return [g](Object& self, Args a) -> Variant {
        if constexpr (std::is_void_v<decltype(Caller::Call(g, TargetOf<C>(static_cast<T&>(self)), a))>) {
          Caller::Call(g, TargetOf<C>(static_cast<T&>(self)), a);
          return Variant();
        } else {
          return detail::ToVariantResult(Caller::Call(g, TargetOf<C>(static_cast<T&>(self)), a));
        }
      };
    } else if constexpr (std::is_invocable_v<G&, T&, Args>) {
      if (arity.max == -2) arity = {arity.min, -1};
      using R = std::invoke_result_t<G&, T&, Args>;
      return [g = std::move(g)](Object& self, Args a) -> Variant {
        if constexpr (std::is_void_v<R>) {
          std::invoke(g, static_cast<T&>(self), a);
          return Variant();
        } else {
          return detail::ToVariantResult(std::invoke(g, static_cast<T&>(self), a));
        }
      };
    } else {
      static_assert(std::is_invocable_v<G&, T&>, "handler must take (T&) or (T&, qd::Args)");
      if (arity.max == -2) arity = {0, 0};
      using R = std::invoke_result_t<G&, T&>;
      return [g = std::move(g)](Object& self, Args) -> Variant {
        if constexpr (std::is_void_v<R>) {
          std::invoke(g, static_cast<T&>(self));
          return Variant();
        } else {
          return detail::ToVariantResult(std::invoke(g, static_cast<T&>(self)));
        }
      };
    }
  }

  // A member function letter takes the index arguments, then the new value.
  template <class L>
  static PutHandler WrapPut(L l) {
    if constexpr (std::is_member_object_pointer_v<L>) {
      return [l](Object& self, Args, const Variant& v) {
        auto& field = static_cast<T&>(self).*l;
        field = detail::ConvertTo<std::remove_reference_t<decltype(field)>, Conversions>(v);
      };
    } else if constexpr (!std::is_invocable_v<L&, T&, Args, const Variant&> &&
                         !std::is_invocable_v<L&, T&, const Variant&> && detail::MemberFn<L>::value) {
      using C = typename detail::MemberFn<L>::Class;
      static_assert(detail::MemberFn<L>::kParams >= 1, "a letter takes the new value");
      return [l](Object& self, Args a, const Variant& v) {
        detail::Caller<Conversions, L>::Let(l, TargetOf<C>(static_cast<T&>(self)), a, v);
      };
    } else if constexpr (std::is_invocable_v<L&, T&, Args, const Variant&>) {
      return
          [l = std::move(l)](Object& self, Args a, const Variant& v) { std::invoke(l, static_cast<T&>(self), a, v); };
    } else {
      static_assert(std::is_invocable_v<L&, T&, const Variant&>,
                    "letter must take (T&, const Variant&) or (T&, qd::Args, const Variant&)");
      return [l = std::move(l)](Object& self, Args, const Variant& v) { std::invoke(l, static_cast<T&>(self), v); };
    }
  }

  std::string name_;
  std::vector<MemberInfo> members_;
  DispId nextId_ = 1;
};

}  // namespace qd
