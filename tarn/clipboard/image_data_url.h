#pragma once

// The pictures the clipboard's HTML sanitiser lets through as data URLs.

#include <span>
#include <string_view>

namespace tarn {

// Whether `text` is a data URL of one of the image formats: "data:image/",
// the format, then ";" or ",".
[[nodiscard]] bool is_image_data_url(std::span<const std::string_view> formats,
                                     std::string_view text);

}  // namespace tarn
