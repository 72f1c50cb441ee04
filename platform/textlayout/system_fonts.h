#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textlayout {

// Reads fontconfig's configuration and font cache, once for the process.
// The text engine's warm-up thread reads them while the window system
// starts; a lookup that comes first waits for that reading instead of
// repeating it.
void load_font_configuration();

// Font file paths in the order found, without duplicates.
using FontFileList = std::vector<std::filesystem::path>;

// The files of the named installed families (fontconfig's exact family
// match, letter case ignored), in name order.
FontFileList system_family_font_files(std::span<const std::string> names);

// The installed fonts that fontconfig's fallback picks to show each
// character of the text in the locale (empty: the user's default). With
// all_faces, every face of each picked family.
struct FallbackFontRequest {
  std::u32string text;
  std::optional<std::string> locale;
  bool all_faces = false;
};
FontFileList system_fallback_font_files(const FallbackFontRequest& request);

}  // namespace textlayout
