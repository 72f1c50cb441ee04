/*
 * Walks the text once with a stack of the open objects and arrays, and compares each member name
 * with the one before it in the same object.
 */
#include "testing/json_member_order.h"

#include <optional>
#include <vector>

namespace testing {

std::string member_out_of_byte_order(std::string_view text) {
  // One entry per open object or array: an object's last member name.
  std::vector<std::optional<std::string>> last;
  std::vector<bool> is_object;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      std::string name;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        // Takes the character after a backslash as it stands, so an escaped quote does not end the
        // string.
        if (text[i] == '\\') ++i;
        if (i < text.size()) name += text[i];
      }
      // A string is a name only directly inside an object and with the colon right after its
      // closing quote.
      const bool member =
          !is_object.empty() && is_object.back() && i + 1 < text.size() && text[i + 1] == ':';
      if (!member) continue;
      // Equal names fail too: a second "a" after "a" is returned.
      if (last.back() && !(*last.back() < name)) return name;
      last.back() = std::move(name);
    } else if ((c == '{' || c == '[')) {
      last.emplace_back();
      is_object.push_back(c == '{');
    } else if ((c == '}' || c == ']') && !last.empty()) {
      last.pop_back();
      is_object.pop_back();
    }
  }
  return {};
}

}  // namespace testing
