#pragma once

// Values of freedesktop.org desktop entries (Desktop Entry Specification
// 1.5), which stand in for the registry's program entries.

#include <string>
#include <string_view>

namespace os {

// One argument of an Exec line, quoted and escaped so that any path stays
// one argument and adds nothing to the command.
std::string quote_exec_argument(std::string_view argument);

// A value of string type, escaped ("Possible value types"); an Exec line
// is escaped this way after its quoting.
std::string escape_desktop_string(std::string_view value);

}  // namespace os
