#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <utility>

#include "base/free_list.h"

namespace base {

// Single-threaded shared ownership with copy-on-write, for records that one
// thread shares between many owners (element side records, retained nodes).
// Counts are plain integers: an Rc never crosses threads.
template <class T>
class Rc;
template <class T>
class Weak;

namespace detail {

template <class T>
struct RcBox {
  std::size_t strong = 1;
  // One extra weak reference is held collectively by the strong owners, so
  // the box outlives the value while any Weak remains.
  std::size_t weak = 1;
  alignas(T) unsigned char storage[sizeof(T)];

  T* value() { return std::launder(reinterpret_cast<T*>(storage)); }
};

// A box dropped by one build is made again by the next: the thread's free
// list keeps them from the heap's slow bins.
template <class T>
RcBox<T>* new_box() {
  return new (ThreadFreeList<RcBox<T>>::take()) RcBox<T>;
}

// Out of line: inlined, the release to the heap lets GCC 12's use-after-free
// analysis, which cannot follow the counts, report paths the counts rule out.
template <class T>
[[gnu::noinline]] void free_box(RcBox<T>* box) {
  box->~RcBox();
  ThreadFreeList<RcBox<T>>::give(box);
}

}  // namespace detail

template <class T>
class Rc {
 public:
  template <class... Args>
  static Rc make(Args&&... args) {
    auto* box = detail::new_box<T>();
    try {
      new (box->storage) T(std::forward<Args>(args)...);
    } catch (...) {
      detail::free_box(box);
      throw;
    }
    return Rc(box);
  }

  Rc(const Rc& other) : box_(other.box_) { ++box_->strong; }
  Rc(Rc&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  Rc& operator=(Rc other) noexcept {
    std::swap(box_, other.box_);
    return *this;
  }
  ~Rc() { release(); }

  const T& operator*() const { return *box_->value(); }
  const T* operator->() const { return box_->value(); }
  const T* get() const { return box_->value(); }

  std::size_t strong_count() const { return box_->strong; }
  std::size_t weak_count() const { return box_->weak - 1; }

  static bool ptr_eq(const Rc& a, const Rc& b) { return a.box_ == b.box_; }

  Weak<T> downgrade() const;

  // Mutable access that never changes what other owners see: a shared value
  // is copied first. When this is the last strong owner but Weak references
  // remain, the value moves to a fresh box and those Weaks stop upgrading.
  T& make_mut() {
    if (box_->strong != 1) {
      *this = Rc::make(*box_->value());
    } else if (box_->weak != 1) {
      Rc fresh = Rc::make(std::move(*box_->value()));
      *this = std::move(fresh);
    }
    return *box_->value();
  }

 private:
  friend class Weak<T>;
  explicit Rc(detail::RcBox<T>* box) : box_(box) {}

  void release() {
    if (box_ == nullptr) return;
    if (--box_->strong == 0) {
      box_->value()->~T();
      if (--box_->weak == 0) detail::free_box(box_);
    }
    box_ = nullptr;
  }

  detail::RcBox<T>* box_;
};

template <class T>
class Weak {
 public:
  Weak() = default;
  Weak(const Weak& other) : box_(other.box_) {
    if (box_ != nullptr) ++box_->weak;
  }
  Weak(Weak&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  Weak& operator=(Weak other) noexcept {
    std::swap(box_, other.box_);
    return *this;
  }
  ~Weak() {
    if (box_ != nullptr && --box_->weak == 0) detail::free_box(box_);
  }

  // A strong owner again, or nothing once the last strong owner is gone.
  std::optional<Rc<T>> upgrade() const {
    if (box_ == nullptr || box_->strong == 0) return std::nullopt;
    ++box_->strong;
    return Rc<T>(box_);
  }

  std::size_t strong_count() const { return box_ == nullptr ? 0 : box_->strong; }

 private:
  friend class Rc<T>;
  explicit Weak(detail::RcBox<T>* box) : box_(box) { ++box_->weak; }

  detail::RcBox<T>* box_ = nullptr;
};

template <class T>
Weak<T> Rc<T>::downgrade() const {
  return Weak<T>(box_);
}

}  // namespace base
