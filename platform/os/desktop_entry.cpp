#include "platform/os/desktop_entry.h"

#include "base/debug_text.h"

namespace os {

std::string quote_exec_argument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A lone percent sign would start a field code.
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

// Values of string type are escaped before the Exec quoting is read back
// (Desktop Entry Specification, "Possible value types").
std::string escape_desktop_string(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (const auto escape = base::backslash_escape(c))
      out += *escape;
    else
      out += c;
  }
  return out;
}

}  // namespace os
