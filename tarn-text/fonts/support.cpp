/*
 * Filters family names and variation settings, and builds character maps from raw font bytes.
 * fallback_charmaps checks each blob's table directory first and creates HarfBuzz objects only for
 * fonts with a usable cmap. Charmap then answers lookups through the font it holds.
 */
#include "tarn-text/fonts/support.h"

#include <hb.h>

#include <algorithm>
#include <memory>

#include "tarn-text/fonts/font_tables.h"

namespace tarn {
namespace {

struct BlobDestroyer {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, BlobDestroyer>;
struct FaceDestroyer {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
using FacePtr = std::unique_ptr<hb_face_t, FaceDestroyer>;

}  // namespace

std::vector<std::string_view> filter_known_families(std::span<const std::string> names,
                                                    const textlayout::FontCollection& collection) {
  std::vector<std::string_view> known;
  // The views point into the strings of names, which must outlive the result.
  for (const std::string& name : names) {
    if (collection.family_id(name)) known.push_back(name);
  }
  return known;
}

void retain_known_families(std::vector<std::string>& names,
                           const textlayout::FontCollection& collection) {
  std::erase_if(names, [&](const std::string& name) { return !collection.family_id(name); });
}

std::vector<VariationSetting> variation_settings_not_in(std::span<const VariationSetting> chosen,
                                                        std::span<const VariationSetting> further) {
  std::vector<VariationSetting> out;
  for (const VariationSetting& s : further) {
    // Only tags in chosen block a setting; a tag repeated within further is kept each time.
    if (std::none_of(chosen.begin(), chosen.end(),
                     [&](const VariationSetting& c) { return c.tag == s.tag; })) {
      out.push_back(s);
    }
  }
  return out;
}

// Takes over the caller's reference to the font; copies of the map share it, and the last one
// releases it.
Charmap::Charmap(hb_font_t* font) : font_(font, hb_font_destroy) {}

bool Charmap::maps(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return font_ && hb_font_get_nominal_glyph(font_.get(), c, &glyph);
}

std::vector<Charmap> fallback_charmaps(std::span<const std::span<const uint8_t>> blobs) {
  std::vector<Charmap> maps;
  for (std::span<const uint8_t> bytes : blobs) {
    std::optional<uint32_t> offset = face_offset(bytes, 0);
    // An unreadable blob adds no entry, so positions in the result can shift against blobs, while
    // a font without a usable cmap still gets an empty map.
    if (!offset) continue;
    auto cmap = find_table(bytes, *offset, tag_of("cmap"));
    if (!cmap || cmap->size() < 4) {
      maps.emplace_back();
      continue;
    }
    const BlobPtr blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                      nullptr, nullptr));
    const FacePtr face(hb_face_create(blob.get(), 0));
    // The font keeps its own reference to the face, and the face to the blob, so the local handles
    // can be released at the end of each pass.
    maps.emplace_back(hb_font_create(face.get()));
  }
  return maps;
}

}  // namespace tarn
