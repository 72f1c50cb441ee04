#pragma once

#include <string>
#include <string_view>

namespace os {

// A text from outside (a peer's message, a file name) made safe to print on
// a terminal or into a log line: line feed, carriage return and tab become
// \n, \r and \t, every other C0 control and DEL becomes \xHH (ESC is \x1b),
// a C1 control U+0080..U+009F and a bidi embedding, override or isolate
// (U+202A..U+202E, U+2066..U+2069) become \u0080..\u2069, a byte that is no
// part of well-formed UTF-8 becomes \xHH, and the backslash itself becomes
// \\, so that the escaped text reads back unambiguously. Everything else
// stays as it is.
std::string escape_controls(std::string_view text);

}  // namespace os
