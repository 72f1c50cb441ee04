#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace base {

// Overwrites the string's whole buffer, capacity included, with zeros the
// optimiser may not drop, then empties it: secret text leaves no copy behind
// in memory that is returned.
void wipe_secret_buffer(std::string& text);

// Zeroes `size` bytes at `data` in a way the optimiser keeps.
void wipe_bytes(void* data, std::size_t size);

// An allocator whose blocks are zeroed before they go back to `Base`, so a
// string that grows leaves no copy of its old bytes in freed memory.
template <class T, class Base = std::allocator<T>>
struct WipingAllocator : Base {
  using value_type = T;
  template <class U>
  struct rebind {
    using other =
        WipingAllocator<U, typename std::allocator_traits<Base>::template rebind_alloc<U>>;
  };

  WipingAllocator() = default;
  template <class U, class B>
  WipingAllocator(const WipingAllocator<U, B>& other) noexcept : Base(other) {}

  void deallocate(T* p, std::size_t n) noexcept {
    wipe_bytes(p, n * sizeof(T));
    Base::deallocate(p, n);
  }
};

// Text that may be a secret (typed keys, an edited field's text, an input
// method's composition): every buffer it gives up is wiped first — the old
// block when it grows, its storage when it is released, and its inline
// bytes when it is destroyed or moved from. Copies are wiped the same way.
class SecretText {
 public:
  using Storage = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
  static constexpr std::size_t npos = std::string_view::npos;

  SecretText() = default;
  explicit SecretText(std::string_view text) : value_(text) {}
  explicit SecretText(const char* text) : SecretText(std::string_view(text)) {}
  // Takes the text over and wipes the plain string it came in.
  explicit SecretText(std::string&& text);
  SecretText(const SecretText& other) = default;
  SecretText& operator=(const SecretText& other);
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText();

  [[nodiscard]] std::string_view view() const { return value_; }
  operator std::string_view() const { return value_; }
  [[nodiscard]] const char* data() const { return value_.data(); }
  [[nodiscard]] std::size_t size() const { return value_.size(); }
  [[nodiscard]] std::size_t capacity() const { return value_.capacity(); }
  [[nodiscard]] bool empty() const { return value_.empty(); }
  [[nodiscard]] char operator[](std::size_t i) const { return value_[i]; }
  [[nodiscard]] std::string_view substr(std::size_t pos, std::size_t n = npos) const {
    return view().substr(pos, n);
  }

  void assign(std::string_view text);
  void append(std::string_view text) { value_.append(text); }
  void replace(std::size_t pos, std::size_t n, std::string_view text) {
    value_.replace(pos, n, text);
  }
  void reserve(std::size_t n) { value_.reserve(n); }
  // Zeroes the bytes, spare capacity included, and empties the text.
  void clear();

  friend bool operator==(const SecretText& a, const SecretText& b) { return a.view() == b.view(); }
  friend bool operator==(const SecretText& a, std::string_view b) { return a.view() == b; }

 private:
  void wipe_inline();

  Storage value_;
};

}  // namespace base
