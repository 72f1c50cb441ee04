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
template <class T>
class OptRc;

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

// Out of line: most releases only count down, and the value's destructor,
// inlined into each of them, made every owner's destructor as large as
// the value's.
template <class T>
[[gnu::noinline]] void drop_value(RcBox<T>* box) {
  box->value()->~T();
  if (--box->weak == 0) free_box(box);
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
  // Where the counts stand, which every copy and release writes, apart from
  // the value: a copy of a value read long ago asks for this line ahead.
  const void* counts() const { return box_; }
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
  friend class OptRc<T>;
  explicit Rc(detail::RcBox<T>* box) : box_(box) {}

  void release() {
    if (box_ == nullptr) return;
    if (--box_->strong == 0) detail::drop_value(box_);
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

// An Rc or nothing in one pointer, where `std::optional<Rc<T>>` takes two:
// nothing is the null box. Records that hold many optional side records
// (an element holds eight) stay small enough to move and allocate cheaply.
// It reads as the optional does: `*slot` and `slot->` reach the Rc.
template <class T>
class OptRc {
 public:
  OptRc() noexcept : rc_(nullptr) {}
  OptRc(std::nullopt_t) noexcept : OptRc() {}
  OptRc(Rc<T> rc) noexcept : rc_(std::move(rc)) {}
  OptRc(const std::optional<Rc<T>>& other) : OptRc() {
    if (other) rc_ = *other;
  }
  OptRc(std::optional<Rc<T>>&& other) noexcept : OptRc() {
    if (other) rc_ = std::move(*other);
  }
  OptRc(const OptRc& other) : rc_(other.rc_.box_) {
    if (rc_.box_ != nullptr) ++rc_.box_->strong;
  }
  OptRc(OptRc&& other) noexcept = default;
  OptRc& operator=(OptRc other) noexcept {
    std::swap(rc_.box_, other.rc_.box_);
    return *this;
  }
  OptRc& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  ~OptRc() = default;

  // The holders that keep `std::optional<Rc<T>>` take the same value.
  operator std::optional<Rc<T>>() const& {
    if (!has_value()) return std::nullopt;
    return rc_;
  }
  operator std::optional<Rc<T>>() && {
    if (!has_value()) return std::nullopt;
    return std::move(rc_);
  }

  [[nodiscard]] bool has_value() const noexcept { return rc_.box_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }

  Rc<T>& operator*() & { return rc_; }
  const Rc<T>& operator*() const& { return rc_; }
  Rc<T>* operator->() { return &rc_; }
  const Rc<T>* operator->() const { return &rc_; }
  // The value, or null when there is none.
  [[nodiscard]] const T* get() const { return has_value() ? rc_.get() : nullptr; }

  Rc<T>& emplace(Rc<T> rc) noexcept {
    rc_ = std::move(rc);
    return rc_;
  }
  void reset() noexcept { rc_.release(); }

 private:
  Rc<T> rc_;
};

// The value an optional Rc of either form holds, or null.
template <class T>
const T* get_or_null(const std::optional<Rc<T>>& slot) {
  return slot ? slot->get() : nullptr;
}
template <class T>
const T* get_or_null(const OptRc<T>& slot) {
  return slot.get();
}

}  // namespace base
