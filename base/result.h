#pragma once

#include <expected>
#include <string>
#include <utility>

namespace base {

// A failure is a value: the text says what went wrong.
template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> err(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace base
