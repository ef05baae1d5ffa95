/*
 * Implements late binding. Object's by-name helpers turn a name into an id through the class's
 * ClassInfo, then Invoke hands the call to that member's handler after checking the argument
 * count. ClassInfo keeps its members in declaration order and builds two indexes once in its
 * constructor. byName_ is sorted case-insensitively for Find's binary search, and byId_ maps an id
 * to a member index for Member. EnumerateVariant chooses an array enumerator or the object's
 * NewEnum for For Each.
 */
#include "platform/automation/object.h"

#include <algorithm>

#include "base/text_compare.h"
#include "platform/automation/safe_array.h"

namespace qd {
namespace {

inline unsigned char AsciiLower(char c) noexcept {
  auto u = static_cast<unsigned char>(c);
  // Only ASCII letters are folded; bytes of 0x80 and above stay as they are, so non-ASCII names
  // compare byte for byte.
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// Case-insensitive (ASCII) ordering of member names.
int CompareNames(std::string_view a, std::string_view b) noexcept {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = AsciiLower(a[i]), cb = AsciiLower(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With equal common prefixes the shorter name sorts first, e.g. "Item" before "Items".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Enumerates the elements of an array snapshot; keeps the array locked meanwhile.
class ArrayEnumerator : public Enumerator {
 public:
  // The array stays locked from construction until the enumerator is destroyed.
  explicit ArrayEnumerator(Ref<SafeArray> array) : array_(std::move(array)) { array_->Lock(); }
  ~ArrayEnumerator() override { array_->Unlock(); }
  bool Next(Variant& item) override {
    if (position_ >= array_->Size()) return false;
    item = array_->Elements()[position_++];
    return true;
  }
  void Reset() override { position_ = 0; }

 private:
  Ref<SafeArray> array_;
  size_t position_ = 0;
};

}  // namespace

Variant& Args::operator[](size_t i) const {
  // An index past the end raises the same error as an omitted required argument.
  if (i >= items_.size()) RaiseError(err::ArgumentNotOptional);
  return items_[i];
}

// --- Object ------------------------------------------------------------------

std::string_view Object::TypeName() const {
  const ClassInfo* info = Class();
  return info ? info->Name() : std::string_view("Object");
}

DispId Object::FindMember(std::string_view name) const {
  const ClassInfo* info = Class();
  return info ? info->Find(name) : kDispIdUnknown;
}

DispId Object::GetMemberId(std::string_view name) const {
  DispId id = FindMember(name);
  if (id == kDispIdUnknown) RaiseError(err::NotSupported);
  return id;
}

void Object::Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant& result) {
  const ClassInfo* info = Class();
  if (!info) RaiseError(err::NotSupported);
  info->Invoke(*this, id, kind, args, result);
}

Ref<Enumerator> Object::NewEnum() { RaiseError(err::NotSupported); }

Variant Object::Get(std::string_view name, std::span<Variant> args) {
  Variant result;
  Invoke(GetMemberId(name), InvokeKind::GetOrMethod, args, result);
  return result;
}

Variant Object::Get(std::string_view name, std::initializer_list<Variant> args) {
  // The list's elements are const, so they are copied to give the callee writable arguments.
  // Anything the callee writes back goes into this copy.
  std::vector<Variant> copy(args);
  return Get(name, std::span<Variant>(copy));
}

void Object::Let(std::string_view name, const Variant& value) {
  // The value is copied so it can be passed as the single, writable last argument that Let and Set
  // expect.
  Variant arg = value;
  Variant ignored;
  Invoke(GetMemberId(name), InvokeKind::Let, std::span<Variant>(&arg, 1), ignored);
}

void Object::Set(std::string_view name, const Variant& value) {
  Variant arg = value;
  Variant ignored;
  Invoke(GetMemberId(name), InvokeKind::Set, std::span<Variant>(&arg, 1), ignored);
}

Variant Object::Call(std::string_view name, std::span<Variant> args) {
  Variant result;
  Invoke(GetMemberId(name), InvokeKind::GetOrMethod, args, result);
  return result;
}

Variant Object::Call(std::string_view name, std::initializer_list<Variant> args) {
  std::vector<Variant> copy(args);
  return Call(name, std::span<Variant>(copy));
}

Variant Object::DefaultValue() {
  Variant result;
  Invoke(kDispIdValue, InvokeKind::GetOrMethod, {}, result);
  return result;
}

bool VectorEnumerator::Next(Variant& item) {
  if (position_ >= items_.size()) return false;
  item = items_[position_++];
  return true;
}

Ref<Enumerator> EnumerateVariant(const Variant& v) {
  if (v.IsArray()) return Ref<Enumerator>(new ArrayEnumerator(Ref<SafeArray>(v.AsArray())));
  if (v.IsObject()) {
    // Nothing is an object variant with no object, so it is rejected before AsObject is
    // dereferenced.
    if (v.IsNothing()) RaiseError(err::ObjectRequired);
    Ref<Enumerator> e = v.AsObject()->NewEnum();
    if (!e) RaiseError(err::NotSupported);
    return e;
  }
  RaiseError(err::TypeMismatch);
}

// --- ClassInfo ---------------------------------------------------------------

ClassInfo::ClassInfo(std::string name, std::vector<MemberInfo> members)
    : name_(std::move(name)), members_(std::move(members)) {
  byName_.resize(members_.size());
  DispId maxId = 0;
  for (uint32_t i = 0; i < members_.size(); ++i) {
    byName_[i] = i;
    maxId = std::max(maxId, members_[i].id);
  }
  // The sort is stable, so names that differ only in case keep declaration order, and Find's
  // lower_bound returns the first of them.
  std::stable_sort(byName_.begin(), byName_.end(),
                   [this](uint32_t a, uint32_t b) { return CompareNames(members_[a].name, members_[b].name) < 0; });
  // The table is sized by the largest id; e.g. ids 0, 1, 2 give three slots. Slots left at -1 mark
  // ids with no member.
  byId_.assign(static_cast<size_t>(maxId) + 1, -1);
  for (uint32_t i = 0; i < members_.size(); ++i) {
    // Members with a negative id are left out. If two members share an id, the later one
    // overwrites the earlier entry.
    if (members_[i].id >= 0) byId_[static_cast<size_t>(members_[i].id)] = static_cast<int32_t>(i);
  }
}

DispId ClassInfo::Find(std::string_view name) const noexcept {
  auto it = std::lower_bound(byName_.begin(), byName_.end(), name, [this](uint32_t index, std::string_view n) {
    return CompareNames(members_[index].name, n) < 0;
  });
  if (it != byName_.end() && CompareNames(members_[*it].name, name) == 0) return members_[*it].id;
  return kDispIdUnknown;
}

const MemberInfo* ClassInfo::Member(DispId id) const noexcept {
  // Rejects negative ids (such as kDispIdNewEnum), ids past the table and unused slots.
  if (id < 0 || static_cast<size_t>(id) >= byId_.size() || byId_[static_cast<size_t>(id)] < 0) return nullptr;
  return &members_[static_cast<size_t>(byId_[static_cast<size_t>(id)])];
}

static void CheckArity(const Arity& arity, size_t count) {
  if (count < static_cast<size_t>(arity.min)) RaiseError(err::ArgumentNotOptional);
  // A max of -1 skips the upper check; e.g. Arity {0, 1} with two arguments raises
  // WrongArgumentCount.
  if (arity.max >= 0 && count > static_cast<size_t>(arity.max)) RaiseError(err::WrongArgumentCount);
}

void ClassInfo::Invoke(Object& self, DispId id, InvokeKind kind, std::span<Variant> args, Variant& result) const {
  const MemberInfo* m = Member(id);
  if (!m) RaiseError(err::NotSupported);
  Dispatch(self, *m, kind, args, result);
}

void ClassInfo::Dispatch(Object& self, const MemberInfo& member, InvokeKind kind, std::span<Variant> args,
                         Variant& result) {
  const MemberInfo* m = &member;
  if (HasFlag(kind, InvokeKind::Let) || HasFlag(kind, InvokeKind::Set)) {
    if (args.empty()) RaiseError(err::WrongArgumentCount);
    const PutHandler* put = nullptr;
    // Set prefers the set handler and Let prefers the let handler; each falls back to the other.
    if (HasFlag(kind, InvokeKind::Set)) put = m->set ? &m->set : (m->let ? &m->let : nullptr);
    else put = m->let ? &m->let : (m->set ? &m->set : nullptr);
    if (!put) RaiseError(err::NotSupported);
    // Every argument except the last is an index. e.g. Item("k") = v arrives as ["k", v], so the
    // arity check sees one index.
    std::span<Variant> index = args.first(args.size() - 1);
    CheckArity(m->arity, index.size());
    (*put)(self, Args(index), args.back());
    return;
  }
  const GetHandler* handler = nullptr;
  // GetOrMethod tries get before call, so a member with both handlers is read as a property in an
  // expression.
  if (HasFlag(kind, InvokeKind::Get) && m->get) handler = &m->get;
  else if (HasFlag(kind, InvokeKind::Method) && m->call) handler = &m->call;
  else if (HasFlag(kind, InvokeKind::Method) && m->get) handler = &m->get;  // obj.Prop as a statement
  if (!handler) RaiseError(err::NotSupported);
  // Arity is checked before any handler runs, so a handler never sees too few or too many
  // arguments.
  CheckArity(m->arity, args.size());
  result = (*handler)(self, Args(args));
}

}  // namespace qd
