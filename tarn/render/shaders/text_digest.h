#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/blake3.h"

namespace tarn::shaders {

// The digest a precompiled program keeps of the text it was built from:
// BLAKE3 of the text with every CR LF pair read as one LF, as 64 lowercase
// hexadecimal digits. The build's embedding tool and the run-time check
// take it the same way.
inline std::string text_digest(std::string_view text) {
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf.push_back(text[i]);
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte :
       base::blake3({reinterpret_cast<const std::uint8_t*>(lf.data()), lf.size()})) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

}  // namespace tarn::shaders
