#pragma once

#include <string>
#include <string_view>

namespace os {

// A text from outside (a peer's message, a file name) made safe to print on
// a terminal or into a log line: line feed, carriage return and tab become
// \n, \r and \t, every other C0 control and DEL becomes \xHH (ESC is \x1b),
// a C1 control U+0080..U+009F and a bidi embedding, override or isolate
// (U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) become \u0080..\u2069, a byte that is no
// part of well-formed UTF-8 becomes \xHH, and the backslash itself becomes
// \\, so that the escaped text reads back unambiguously. Everything else
// stays as it is.
std::string escape_controls(std::string_view text);

// A line of JSON text (or one whose quoted texts are already escaped the
// way JSON escapes them) made safe to print: what JSON leaves raw inside a
// string, a C1 control and a bidi mark, embedding, override or isolate,
// becomes \u0080..\u2069, and a C0 control or DEL outside JSON's rules
// becomes JSON's short form or \u00XX, so a JSON reader reads the printed
// line as the line itself. The backslash stays as it is; a byte that is no
// part of well-formed UTF-8 still becomes \xHH.
std::string escape_json_controls(std::string_view text);

}  // namespace os
