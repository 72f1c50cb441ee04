/*
 * Finds the first "://" and then checks only the characters before it; what follows is not looked
 * at.
 */
#include "platform/os/url_scheme.h"

namespace os {

bool has_url_scheme(std::string_view text) {
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos || separator < 2) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text.front())) return false;
  for (char c : text.substr(0, separator)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace os
