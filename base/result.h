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

// The value of a Result, or a return of its failure from the calling
// function, which must itself return a Result. A GNU statement expression, so
// the happy path reads straight down: `auto text = TRY(read_file(path));`.
#define TRY(...)                                                          \
  __extension__({                                                         \
    auto&& try_result_ = (__VA_ARGS__);                                   \
    if (!try_result_) return ::base::err(std::move(try_result_.error())); \
    *std::move(try_result_);                                              \
  })
