#pragma once

// What an image request decodes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarn {

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct ImageSource {
  struct Bytes {
    SharedBytes bytes;  // an encoded file
  };
  struct Rgba {
    uint32_t width = 0, height = 0;
    SharedBytes pixels;  // straight alpha, 4 bytes a pixel
  };
  struct AppIcon {
    uint32_t pixel_size = 0;
    std::filesystem::path path;
  };
  struct Svg {
    uint32_t pixel_size = 0;
    SharedBytes document;
  };
  struct File {
    uint32_t pixel_size = 0;
    std::filesystem::path path;
  };
  struct Url {
    uint32_t pixel_size = 0;
    std::string url;
  };

  std::variant<Bytes, Rgba, AppIcon, Svg, File, Url> kind;
};

}  // namespace tarn
