#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textlayout/font_collection.h"
#include "tarn-text/fonts/hidden_axes.h"

struct hb_font_t;

namespace tarn {

// The names the collection resolves (letter case ignored), in input order.
std::vector<std::string_view> filter_known_families(std::span<const std::string> names,
                                                    const textlayout::FontCollection& collection);
void retain_known_families(std::vector<std::string>& names,
                           const textlayout::FontCollection& collection);

// The further settings whose tag the chosen ones do not set.
std::vector<VariationSetting> variation_settings_not_in(std::span<const VariationSetting> chosen,
                                                        std::span<const VariationSetting> further);

// The code point to glyph map of one font's cmap table; an empty map maps
// nothing.
class Charmap {
 public:
  Charmap() = default;
  explicit Charmap(hb_font_t* font);
  [[nodiscard]] bool maps(char32_t c) const;

 private:
  std::shared_ptr<hb_font_t> font_;
};

// One map per readable blob (a collection gives its first font's), in order.
// The maps read the blobs' bytes in place: the bytes must outlive them.
std::vector<Charmap> fallback_charmaps(std::span<const std::span<const uint8_t>> blobs);

}  // namespace tarn
