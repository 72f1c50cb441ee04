#pragma once

#include <string>
#include <string_view>

namespace os {

// A text from outside (a peer's message, a file name) made safe to print on
// a terminal or into a log line: line feed, carriage return and tab become
// \n, \r and \t, every other C0 control and DEL becomes \xHH (ESC is \x1b),
// a C1 control U+0080..U+009F becomes \u0080..\u009f, and a byte that is no
// part of well-formed UTF-8 becomes \xHH. Everything else stays as it is.
std::string escape_controls(std::string_view text);

}  // namespace os
