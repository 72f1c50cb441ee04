#pragma once

// The parts of the single instance's pipe name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

// Each byte as two lower-case hexadecimal digits, appended.
void hex_lower(std::span<const std::uint8_t> bytes, std::string& out);

// A text made fit for one component of a socket path: backslashes,
// slashes and control characters become "-".
void pipe_name_part(std::string_view text, std::string& out);

}  // namespace tarn
