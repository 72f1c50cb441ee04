#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// The first line of a GPU error text that says something: lines end at
// "\n" (a "\r" before it dropped) and are trimmed; empty lines and the
// "Caused by:" headings of the error chain are passed over.
[[nodiscard]] std::optional<std::string> first_error_line(std::string_view text);

}  // namespace tarn
