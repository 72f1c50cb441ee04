#pragma once

// The lines the tools write into their listings and read back from them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// "name (number)", with " xcount" when count is above 1.
[[nodiscard]] std::string thread_list_entry(std::string_view name, std::uint64_t number,
                                            std::uint64_t count);

// The n-th line, from 0, among the lines that are not empty and do not
// begin with "#".
[[nodiscard]] std::optional<std::string_view> nth_plain_line(std::string_view text, std::size_t n);

}  // namespace tarn
