#pragma once

#include <string>
#include <string_view>

namespace testing {

// The first member name of any object in the JSON text, at any depth, that
// does not follow the member before it in byte order; empty when all do.
// The text is taken to be valid JSON: check it with the strict reader first.
[[nodiscard]] std::string member_out_of_byte_order(std::string_view text);

}  // namespace testing
