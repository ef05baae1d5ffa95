// Scripting.Dictionary: unique keys compared as variants, items kept in insertion order.
#pragma once

#include <list>
#include <string>
#include <unordered_map>

#include "platform/automation/object.h"

namespace qd::scripting {

// Errors of the scripting runtime.
namespace scripterr {
inline constexpr int32_t KeyAlreadyExists = 457;  // "This key is already associated with an element of this collection"
inline constexpr int32_t ElementNotFound = 32811;  // "Element not found"
}  // namespace scripterr

class Dictionary : public Object {
 public:
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  // Add raises 457 when the key is already there.
  void Add(const Variant& key, const Variant& item);
  bool Exists(const Variant& key) const;
  // Reading a missing key adds it with an Empty item, as the runtime does.
  Variant Item(const Variant& key);
  // Looks up without adding; null when missing.
  const Variant* Find(const Variant& key) const;
  // Item(key) = value: replaces or adds.
  void SetItem(const Variant& key, const Variant& item);
  // Remove raises 32811 when the key is missing.
  void Remove(const Variant& key);
  void RemoveAll();
  // Key(old) = new: raises 32811 when old is missing, 457 when new is already a key.
  void RenameKey(const Variant& oldKey, const Variant& newKey);
  long Count() const { return static_cast<long>(entries_.size()); }
  // Arrays (lower bound 0) in insertion order.
  Variant Keys() const;
  Variant Items() const;

  // 0 binary, 1 text. Changing it on a dictionary that holds items raises 5.
  int GetCompareMode() const { return compareMode_; }
  void SetCompareMode(int mode);

 private:
  struct Entry {
    Variant key;
    Variant item;
  };
  using List = std::list<Entry>;

  // Keys reduced to what makes them equal: numbers by value, texts by their (folded) text,
  // objects by identity.
  std::string Normalize(const Variant& key) const;
  static ClassInfo BuildClass();
  List::iterator Lookup(const Variant& key);
  List::const_iterator Lookup(const Variant& key) const;

  List entries_;
  std::unordered_map<std::string, List::iterator> index_;
  int compareMode_ = 0;
};

}  // namespace qd::scripting
