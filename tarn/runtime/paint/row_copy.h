#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tarn {

// Copies a plain row of a few hundred bytes, a paint record as a node
// starts from its parent's, by 16-byte moves. The compiler makes such an
// assignment a `rep movsq`, whose start costs more than the copy itself
// on the processors paint runs on, node after node, and a read of the
// row right after it waits until the whole string of stores is done. The
// moves are laid out one after another: as a loop, its count and branch
// cost the walk more instructions a node than the moves themselves.
template <std::size_t... I>
[[gnu::always_inline]] inline void copy_wide(char* out, const char* in,
                                             std::index_sequence<I...> /*moves*/) {
  (_mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * I),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * I))),
   ...);
}

template <class Row>
[[gnu::always_inline]] inline void copy_row(Row& to, const Row& from) {
  static_assert(std::is_trivially_copyable_v<Row>);
  constexpr std::size_t kWide = sizeof(Row) / 16;
  auto* out = reinterpret_cast<char*>(&to);
  const auto* in = reinterpret_cast<const char*>(&from);
  copy_wide(out, in, std::make_index_sequence<kWide>{});
  std::memcpy(out + 16 * kWide, in + 16 * kWide, sizeof(Row) - 16 * kWide);
}

}  // namespace tarn
