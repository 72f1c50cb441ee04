#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace json {

// The in-memory JSON value: objects are std::map (keys in ascending byte
// order, a repeated key keeps the later value), and unsigned whole, signed
// whole and other numbers are kept as three kinds.
using Value = nlohmann::json;
using Object = Value::object_t;
using Array = Value::array_t;

// Compact text with no white space between tokens. Strings escape the
// quotation mark, the backslash and the controls below U+0020 (\b \t \n \f \r,
// else \u00xx in lower case); everything else is written as UTF-8 unchanged.
// Fails only on a string that is not valid UTF-8.
base::Result<std::string> write_compact(const Value& value);

// Pretty text with a two-space indent per level and no final line feed.
base::Result<std::string> write_pretty(const Value& value);

// RFC 6901 JSON Pointer: the value the pointer names, or nullptr when it does
// not resolve. "" names the value itself.
const Value* pointer(const Value& value, std::string_view ptr);

// A member of an object, or nullptr when the value is no object or lacks it.
const Value* member(const Value& value, std::string_view key);

}  // namespace json
