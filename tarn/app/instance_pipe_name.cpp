#include "tarn/app/instance_pipe_name.h"

#include <algorithm>

namespace tarn {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The UTF-8 length of the character that begins with `lead`; 1 for a byte
// that begins none.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
bool is_c1_control(std::string_view character) {
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
         static_cast<unsigned char>(character[1]) <= 0x9F;
}

}  // namespace

void hex_lower(std::span<const std::uint8_t> bytes, std::string& out) {
  for (const std::uint8_t b : bytes) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0xF]);
  }
}

void pipe_name_part(std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = std::min(sequence_length(lead), text.size() - i);
    const std::string_view character = text.substr(i, length);
    const bool replaced =
        lead == '\\' || lead == '/' || lead < 0x20 || lead == 0x7F || is_c1_control(character);
    if (replaced) {
      out.push_back('-');
    } else {
      out.append(character);
    }
    i += length;
  }
}

}  // namespace tarn
