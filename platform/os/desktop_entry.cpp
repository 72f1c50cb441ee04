/*
 * Translates between plain strings and the two layers of quoting in a desktop entry. A written
 * argument goes through quote_exec_argument and then escape_desktop_string; reading undoes this in
 * reverse, read_desktop_entry removing the string escapes and exec_program the quotes. The order
 * matters because both layers use the backslash. No function here reports an error: malformed text
 * is kept as it stands or passed over.
 */
#include "platform/os/desktop_entry.h"

#include <algorithm>

#include "base/debug_text.h"

namespace os {

std::string quote_exec_argument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    // These four stay special inside double quotes, so a$b% comes out as "a\$b%%", quotes
    // included.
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

std::string unescape_desktop_string(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[i + 1]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        // Continues the for loop without the extra step below, so the byte after an unknown escape
        // is then copied as ordinary text: \x stays \x.
        continue;
    }
    ++i;
  }
  return out;
}

namespace {

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

DesktopEntry read_desktop_entry(std::string_view text) {
  DesktopEntry entry;
  bool in_group = false;
  std::size_t at = 0;
  while (at < text.size()) {
    // Without a final line feed the line ends at the end of the text, and `at` then passes the
    // size, which ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('[')) {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!in_group || line.starts_with('#') || eq == std::string_view::npos) continue;
    const std::string_view key = trim_spaces(line.substr(0, eq));
    std::string value = unescape_desktop_string(trim_spaces(line.substr(eq + 1)));
    // Keys are compared whole, so Icon[de] is ignored; a repeated key replaces the earlier value.
    if (key == "Exec") entry.exec = std::move(value);
    if (key == "TryExec") entry.try_exec = std::move(value);
    if (key == "Icon") entry.icon = std::move(value);
  }
  return entry;
}

// Inside double quotes a backslash escapes the next byte; outside quotes
// arguments are split at spaces; %% is a percent sign.
std::string exec_program(std::string_view command) {
  std::string word;
  bool quoted = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '%' && i + 1 < command.size() && command[i + 1] == '%') {
      word += command[++i];
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && quoted && i + 1 < command.size()) {
      word += command[++i];
    } else if ((c == ' ' || c == '\t') && !quoted) {
      // Leading blanks are skipped while the word is empty; the first unquoted blank after it ends
      // the program.
      if (!word.empty()) break;
    } else {
      word += c;
    }
  }
  return word;
}

}  // namespace os
