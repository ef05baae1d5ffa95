// A growable array for syntax-tree nodes that takes one pointer in the node: a script
// has a statement per line and most statements have no branches, conditions or
// declarations, so an empty list costs 8 bytes instead of a vector's 24.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace qd::vbs {

template <class T>
class NodeList {
 public:
  NodeList() = default;
  NodeList(NodeList&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  NodeList& operator=(NodeList&& other) noexcept {
    if (this != &other) {
      release();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  ~NodeList() { release(); }

  size_t size() const { return h_ ? h_->size : 0; }
  bool empty() const { return size() == 0; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  void push_back(T value) { emplace_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size() == capacity()) grow();
    T* slot = new (data() + h_->size) T(std::forward<Args>(args)...);
    ++h_->size;
    return *slot;
  }
  template <class It>
  void assign(It first, It last) {
    clear();
    for (; first != last; ++first) emplace_back(*first);
  }
  void clear() {
    for (T& item : *this) item.~T();
    if (h_) h_->size = 0;
  }

 private:
  // The elements follow the header in the same allocation.
  struct Header {
    uint32_t size;
    uint32_t capacity;
  };
  static_assert(alignof(T) <= sizeof(Header), "elements follow an 8-byte header");
  static_assert(std::is_nothrow_move_constructible_v<T>);

  size_t capacity() const { return h_ ? h_->capacity : 0; }
  T* data() const { return h_ ? reinterpret_cast<T*>(reinterpret_cast<char*>(h_) + sizeof(Header)) : nullptr; }

  void grow() {
    uint32_t cap = h_ ? h_->capacity * 2 : 1;
    auto* grown = static_cast<Header*>(::operator new(sizeof(Header) + cap * sizeof(T)));
    grown->size = 0;
    grown->capacity = cap;
    T* to = reinterpret_cast<T*>(reinterpret_cast<char*>(grown) + sizeof(Header));
    for (T& item : *this) {
      new (to + grown->size) T(std::move(item));
      ++grown->size;
    }
    release();
    h_ = grown;
  }

  void release() {
    if (!h_) return;
    clear();
    ::operator delete(h_);
    h_ = nullptr;
  }

  Header* h_ = nullptr;
};

}  // namespace qd::vbs
