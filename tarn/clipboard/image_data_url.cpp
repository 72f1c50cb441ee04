/*
 * Matches the text against each format's prefix, case-sensitively, and demands a ";" or ","
 * straight after, so format "png" rejects "data:image/pngx,".
 */
#include "tarn/clipboard/image_data_url.h"

#include <string>

namespace tarn {

bool is_image_data_url(std::span<const std::string_view> formats, std::string_view text) {
  for (const std::string_view format : formats) {
    const std::string prefix = "data:image/" + std::string(format);
    // The strict size test comes first so that the index just past the prefix is within the text.
    if (text.size() > prefix.size() && text.starts_with(prefix) &&
        (text[prefix.size()] == ';' || text[prefix.size()] == ',')) {
      return true;
    }
  }
  return false;
}

}  // namespace tarn
