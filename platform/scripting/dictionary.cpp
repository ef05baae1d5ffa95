/*
 * Keeps a script dictionary as a std::list of key/item entries in insertion order, plus an
 * unordered_map from each key's normalized string to its list node. Every lookup, insert, rename
 * and removal goes through Normalize, so two keys are the same exactly when their normalized
 * strings match. std::list keeps node iterators valid while other entries come and go, which lets
 * the map hold them. Keys, Items and NewEnum walk the list, and the table built once in BuildClass
 * routes late-bound calls to these methods.
 */
#include "platform/scripting/dictionary.h"

#include <cstring>

#include "base/text_compare.h"
#include "platform/automation/safe_array.h"

namespace qd::scripting {

namespace {

const char* const kSource = "Microsoft VBScript runtime error";

[[noreturn]] void raiseKeyExists() {
  RaiseError(scripterr::KeyAlreadyExists, kSource, "This key is already associated with an element of this collection");
}
[[noreturn]] void raiseNotFound() { RaiseError(scripterr::ElementNotFound, kSource, "Element not found"); }

}  // namespace

// Example: the Integer 1 and the Double 1.0 both become '#' plus the eight bytes of 1.0, so they
// match. True becomes "B1" and the text "1" becomes "S1", so neither collides with the number. Any
// CompareMode other than 0 sends texts through FoldCase.
std::string Dictionary::Normalize(const Variant& key) const {
  // A one-letter tag keeps kinds apart: the text "1" and the number 1 are different keys.
  switch (key.Type()) {
    case VarType::Empty: return "E";
    case VarType::Null: return "N";
    case VarType::String: return compareMode_ == 0 ? "S" + key.AsString() : "S" + FoldCase(key.AsString());
    case VarType::Object: {
      // Objects are keyed by the bytes of their pointer, so two references to one object match and
      // distinct objects do not.
      const Object* p = key.AsObject();
      std::string s = "O";
      s.append(reinterpret_cast<const char*>(&p), sizeof p);
      return s;
    }
    case VarType::Boolean: return key.AsBool() ? "B1" : "B0";
    case VarType::Date: {
      double d = key.AsDate();
      std::string s = "D";
      s.append(reinterpret_cast<const char*>(&d), sizeof d);
      return s;
    }
    default:
      if (key.IsNumericType()) {
        double d = key.ToDouble();
        if (d == 0) d = 0;  // -0 and 0 are one key
        std::string s = "#";
        s.append(reinterpret_cast<const char*>(&d), sizeof d);
        return s;
      }
      // Arrays and other kinds cannot be keys.
      RaiseError(err::TypeMismatch);
  }
}

Dictionary::List::iterator Dictionary::Lookup(const Variant& key) {
  auto it = index_.find(Normalize(key));
  return it == index_.end() ? entries_.end() : it->second;
}

Dictionary::List::const_iterator Dictionary::Lookup(const Variant& key) const {
  auto it = index_.find(Normalize(key));
  return it == index_.end() ? entries_.cend() : List::const_iterator(it->second);
}

// The duplicate check runs before push_back, so a rejected key leaves both containers unchanged;
// the index then gets the iterator of the node just appended.
void Dictionary::Add(const Variant& key, const Variant& item) {
  std::string norm = Normalize(key);
  if (index_.count(norm)) raiseKeyExists();
  entries_.push_back({key, item});
  index_.emplace(std::move(norm), std::prev(entries_.end()));
}

bool Dictionary::Exists(const Variant& key) const { return Lookup(key) != entries_.end(); }

const Variant* Dictionary::Find(const Variant& key) const {
  auto it = Lookup(key);
  return it == entries_.end() ? nullptr : &it->item;
}

// A missing key is added with an Empty item, so merely reading a new key raises Count by one.
Variant Dictionary::Item(const Variant& key) {
  auto it = Lookup(key);
  if (it != entries_.end()) return it->item;
  Add(key, Variant());
  return Variant();
}

void Dictionary::SetItem(const Variant& key, const Variant& item) {
  auto it = Lookup(key);
  if (it != entries_.end()) {
    it->item = item;
    return;
  }
  Add(key, item);
}

void Dictionary::Remove(const Variant& key) {
  auto found = index_.find(Normalize(key));
  if (found == index_.end()) raiseNotFound();
  entries_.erase(found->second);
  index_.erase(found);
}

void Dictionary::RemoveAll() {
  entries_.clear();
  index_.clear();
}

// When both keys normalize alike, such as "a" and "A" under a folding mode, only the stored key
// spelling changes. Otherwise the map entry is re-keyed while the list node, and so the order,
// stays put.
void Dictionary::RenameKey(const Variant& oldKey, const Variant& newKey) {
  auto found = index_.find(Normalize(oldKey));
  if (found == index_.end()) raiseNotFound();
  std::string newNorm = Normalize(newKey);
  if (newNorm == found->first) {
    found->second->key = newKey;
    return;
  }
  if (index_.count(newNorm)) raiseKeyExists();
  List::iterator entry = found->second;
  index_.erase(found);
  entry->key = newKey;
  index_.emplace(std::move(newNorm), entry);
}

Variant Dictionary::Keys() const {
  std::vector<Variant> keys;
  keys.reserve(entries_.size());
  for (const Entry& e : entries_) keys.push_back(e.key);
  return Variant(SafeArray::FromVector(std::move(keys)));
}

Variant Dictionary::Items() const {
  std::vector<Variant> items;
  items.reserve(entries_.size());
  for (const Entry& e : entries_) items.push_back(e.item);
  return Variant(SafeArray::FromVector(std::move(items)));
}

void Dictionary::SetCompareMode(int mode) {
  // Keys already in the index were normalized under the old mode, hence the refusal once entries
  // exist; any non-negative value is accepted.
  if (!entries_.empty() || mode < 0) RaiseError(err::InvalidProcedureCall);
  compareMode_ = mode;
}

// The enumerator owns its own vector of keys, so it walks the keys as they stood when enumeration
// began.
Ref<Enumerator> Dictionary::NewEnum() {
  std::vector<Variant> keys;
  keys.reserve(entries_.size());
  for (const Entry& e : entries_) keys.push_back(e.key);
  return MakeRef<VectorEnumerator>(std::move(keys));
}

// Every late-bound call asks for the table: it is built out of line, so that the call
// that finds it already built stays a few instructions.
const ClassInfo* Dictionary::Class() const {
  static const ClassInfo info = BuildClass();
  return &info;
}

ClassInfo Dictionary::BuildClass() {
  return ClassBuilder<Dictionary>("Dictionary")
      .Method("Add", &Dictionary::Add)
      .Method("Exists", &Dictionary::Exists)
      .Method("Items", &Dictionary::Items)
      .Method("Keys", &Dictionary::Keys)
      .Method("Remove", &Dictionary::Remove)
      .Method("RemoveAll", &Dictionary::RemoveAll)
      .Get("Count", &Dictionary::Count)
      .Property("CompareMode", &Dictionary::GetCompareMode, &Dictionary::SetCompareMode)
      .Put("Key", &Dictionary::RenameKey, {1, 1})
      .Method("HashVal",
              [](Dictionary& d, Args a) {
                // Hashes the normalized key, so keys the dictionary treats as equal give the same
                // value. With h = 31*h + byte, an Empty key ("E", byte 69) gives 69, and results
                // stay within 0 to 1200.
                std::string n = d.Normalize(a[0]);
                uint32_t h = 0;
                for (unsigned char c : n) h = h * 31 + c;
                return Variant(static_cast<int32_t>(h % 1201));
              },
              {1, 1})
      .Get("Item", &Dictionary::Item)
      .WithLet(&Dictionary::SetItem)
      .WithSet(&Dictionary::SetItem)
      .Default()
      .Build();
}

}  // namespace qd::scripting
