/*
 * Formats one listing entry and finds a numbered line in a text without copying it.
 */
#include "tarn/tooling/listing_lines.h"

#include <fmt/format.h>

namespace tarn {

std::string thread_list_entry(std::string_view name, std::uint64_t number, std::uint64_t count) {
  if (count > 1) return fmt::format("{} ({}) x{}", name, number, count);
  return fmt::format("{} ({})", name, number);
}

// Skipped lines do not advance the count: with lines "#a", "", "b", index 0 is "b". The view
// points into the caller's text.
std::optional<std::string_view> nth_plain_line(std::string_view text, std::size_t n) {
  std::size_t seen = 0;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!line.empty() && line.front() != '#') {
      if (seen == n) return line;
      ++seen;
    }
    if (end == std::string_view::npos) return std::nullopt;
    text.remove_prefix(end + 1);
  }
}

}  // namespace tarn
