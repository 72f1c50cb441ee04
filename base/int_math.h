#pragma once

#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

namespace base {

// Two's-complement wrap-around, computed in the unsigned type so that signed
// operands never overflow.
template <std::integral T>
constexpr T wrapping_add(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
}

template <std::integral T>
constexpr T wrapping_sub(T a, T b) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b)));
}

template <std::integral T>
constexpr T wrapping_mul(T a, T b) {
  using U = std::make_unsigned_t<T>;
  // Promote through unsigned int at least, so that narrow unsigned types do
  // not multiply as signed int.
  using W = std::common_type_t<U, unsigned int>;
  return static_cast<T>(
      static_cast<U>(static_cast<W>(static_cast<U>(a)) * static_cast<W>(static_cast<U>(b))));
}

template <std::integral T>
constexpr T wrapping_neg(T a) {
  return wrapping_sub(T{0}, a);
}

// Clamped to the type's range instead of wrapping.
template <std::integral T>
constexpr T saturating_add(T a, T b) {
  T out;
  if (!__builtin_add_overflow(a, b, &out)) return out;
  if constexpr (std::is_signed_v<T>) {
    return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  } else {
    return std::numeric_limits<T>::max();
  }
}

template <std::integral T>
constexpr T saturating_sub(T a, T b) {
  T out;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  if constexpr (std::is_signed_v<T>) {
    return b > 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  } else {
    return T{0};
  }
}

template <std::integral T>
constexpr T saturating_mul(T a, T b) {
  T out;
  if (!__builtin_mul_overflow(a, b, &out)) return out;
  if constexpr (std::is_signed_v<T>) {
    return (a < 0) != (b < 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  } else {
    return std::numeric_limits<T>::max();
  }
}

// A value of another integer type clamped into T's range.
template <std::integral T, std::integral From>
constexpr T saturating_cast(From value) {
  if (std::cmp_less(value, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (std::cmp_greater(value, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// A floating-point value truncated toward zero into T's range: NaN gives 0 and
// a value beyond either end gives that end, where a plain cast is undefined.
template <std::integral T, std::floating_point From>
constexpr T saturating_cast(From value) {
  // 2^digits, the first value past T's maximum, is exact in every floating
  // type; the maximum itself is not (2^31 - 1 rounds up to 2^31 as a float).
  constexpr From past_max =
      static_cast<From>(std::numeric_limits<T>::max() / 2 + 1) * static_cast<From>(2);
  if (value != value) return T{0};
  if (value >= past_max) return std::numeric_limits<T>::max();
  if (value <= static_cast<From>(std::numeric_limits<T>::min()))
    return std::numeric_limits<T>::min();
  return static_cast<T>(value);
}

}  // namespace base
