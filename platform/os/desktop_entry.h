#pragma once

// Values of freedesktop.org desktop entries (Desktop Entry Specification
// 1.5), which stand in for the registry's program entries, and the keys
// read back from other programs' entries to find their icons.

#include <string>
#include <string_view>

namespace os {

// One argument of an Exec line, quoted and escaped so that any path stays
// one argument and adds nothing to the command.
std::string quote_exec_argument(std::string_view argument);

// A value of string type, escaped ("Possible value types"); an Exec line
// is escaped this way after its quoting.
std::string escape_desktop_string(std::string_view value);

// String values undone: \s, \n, \t, \r and \\ become their bytes; any
// other backslash stays as it stands.
std::string unescape_desktop_string(std::string_view value);

// The keys of an entry's [Desktop Entry] group that tie it to a program and
// its icon, their string escapes undone.
struct DesktopEntry {
  std::string exec;
  std::string try_exec;
  std::string icon;
};

// Reads the [Desktop Entry] group of an entry another program installed:
// other groups, comments, localised keys and lines without `=` are passed
// over, and a line may end in CR LF.
DesktopEntry read_desktop_entry(std::string_view text);

// The program an Exec or TryExec value starts: its first argument with the
// quoting undone; empty when there is none.
std::string exec_program(std::string_view command);

}  // namespace os
