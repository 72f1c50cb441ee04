/*
 * Writes JSON values to text and looks up parts of them by key or by JSON Pointer. Both writers
 * share one helper that turns the library's exceptions into error results. A pointer lookup walks
 * one token at a time, unescaping each before using it as a key or an array index, and returns an
 * address inside the caller's value, so nothing is copied and the result is valid only while that
 * part of the value exists.
 */
#include "platform/json/value.h"

#include <charconv>

namespace json {
namespace {

// An indent of -1 selects the library's compact form; 0 or more puts each element on its own line.
// dump throws on a string that is not valid UTF-8.
base::Result<std::string> write(const Value& value, int indent) {
  try {
    return value.dump(indent);
  } catch (const Value::exception& e) {
    return base::err(e.what());
  }
}

// An array index token: "0" or digits without a leading zero.
bool array_index(std::string_view token, std::size_t& index) {
  if (token.empty() || (token.size() > 1 && token[0] == '0')) return false;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), index);
  // from_chars stops at the first non-digit, so "1x" yields 1 with end short of the token and is
  // refused here. A number too large for size_t sets ec.
  return ec == std::errc() && end == token.data() + token.size();
}

// Undoes the RFC 6901 escapes: "~1" is "/", "~0" is "~".
bool unescape_token(std::string_view token, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '~') {
      out.push_back(token[i]);
      continue;
    }
    if (i + 1 == token.size()) return false;
    // Each escape is consumed in a single pass, so "~01" becomes "~1" and is not unescaped again
    // into "/".
    char next = token[++i];
    if (next == '0') {
      out.push_back('~');
    } else if (next == '1') {
      out.push_back('/');
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

base::Result<std::string> write_compact(const Value& value) {
  return write(value, -1);
}

base::Result<std::string> write_pretty(const Value& value) {
  return write(value, 2);
}

const Value* member(const Value& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto& object = value.get_ref<const Object&>();
  auto it = object.find(key);
  return it == object.end() ? nullptr : &it->second;
}

const Value* pointer(const Value& value, std::string_view ptr) {
  if (ptr.empty()) return &value;
  if (ptr[0] != '/') return nullptr;
  const Value* at = &value;
  std::string key;
  std::size_t start = 1;
  while (true) {
    // A slash at the very end leaves an empty token, which is looked up as the key "".
    std::size_t slash = ptr.find('/', start);
    std::string_view token =
        ptr.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!unescape_token(token, key)) return nullptr;
    if (at->is_object()) {
      at = member(*at, key);
    } else if (at->is_array()) {
      std::size_t index = 0;
      if (!array_index(key, index) || index >= at->size()) return nullptr;
      at = &(*at)[index];
    } else {
      return nullptr;
    }
    if (at == nullptr) return nullptr;
    // Checked only after the token has been resolved, so the last token is applied before
    // returning.
    if (slash == std::string_view::npos) return at;
    start = slash + 1;
  }
}

}  // namespace json
