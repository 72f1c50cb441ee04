#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace base {

// Copies `n` bytes between places that do not overlap, inline while `n` is
// at most 32: two moves of the widest size that fits, the second ending at
// the last byte, so that nothing outside either range is read or written.
// A copy of a few bytes, as a path's parts are, costs a library call its
// dispatch and its length checks; a longer one takes the call.
inline void copy_short(char* out, const char* in, std::size_t n) {
  const auto pair = [&]<std::size_t W>() {
    unsigned char first[W];
    unsigned char last[W];
    std::memcpy(first, in, W);
    std::memcpy(last, in + n - W, W);
    std::memcpy(out, first, W);
    std::memcpy(out + n - W, last, W);
  };
  if (n > 32) {
    std::memcpy(out, in, n);
  } else if (n >= 16) {
    pair.template operator()<16>();
  } else if (n >= 8) {
    pair.template operator()<8>();
  } else if (n >= 4) {
    pair.template operator()<4>();
  } else if (n != 0) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
}

}  // namespace base
