/*
 * Consumes the view line by line and copies only the line it returns, so the result outlives the
 * text.
 */
#include "tarn/runtime/input/first_error_line.h"

#include "tarn-text/icon/attrs.h"

namespace tarn {

std::optional<std::string> first_error_line(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a newline `end + 1` would wrap to 0 and keep the whole text, looping forever on a
    // blank last line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = icon::trim_unicode(line);
    if (!line.empty() && line != "Caused by:") return std::string(line);
  }
  return std::nullopt;
}

}  // namespace tarn
