#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/textlayout/font_data.h"

struct hb_font_t;

namespace textlayout {

enum class FontStyle : uint8_t { Normal, Italic, Oblique };

struct FaceAttributes {
  FontStyle style = FontStyle::Normal;
  std::optional<float> oblique_angle;  // only for Oblique
  float weight = 400;
  float stretch = 1;  // 1 = normal width
  bool operator==(const FaceAttributes&) const = default;
};

// Where the vertical hint of small text takes its x-height and cap height
// from: the tops of "o" and "X" in font units.
struct HintReference {
  float o_top = 0;
  float x_top = 0;
};

// One face of a registered font file. Only faces whose units per em are
// usable get this far (see `inspect_face`).
struct Face {
  FontDataRef data;
  uint32_t index = 0;
  uint64_t family = 0;
  FaceAttributes attributes;
  uint32_t units_per_em = 0;
  std::optional<HintReference> hint_reference;  // absent: do not hint
  hb_font_t* font = nullptr;                    // HarfBuzz font at units-per-em scale

  bool has_glyph(char32_t c) const;
};

struct Family {
  uint64_t id = 0;
  std::string name;
  std::vector<uint32_t> faces;  // indices into the collection's faces
};

// A fallback list is kept per script (ISO 15924 tag such as "Hebr") and
// optional language tag ("ja", "zh-TW"). The list of kEmojiScript serves
// emoji-presentation clusters before their style's families; the list of
// kCommonScript serves every script after its own list.
inline constexpr char kEmojiScript[] = "Zsye";
inline constexpr char kCommonScript[] = "Zyyy";
struct FallbackKey {
  std::string script;
  std::string language;  // empty: no language
  auto operator<=>(const FallbackKey&) const = default;
};

// What a query yields: the face's data and index, and its attributes.
struct ResolvedFont {
  FontDataRef data;
  uint32_t index = 0;
  uint32_t face = 0;  // index into the collection's faces
  FaceAttributes attributes;
};

// Reads a face's head table directly: a face with units per em 0 (or no
// head table) is refused here, the one place where faces enter the engine,
// so that no scale or hint downstream divides by it.
struct FaceCheck {
  uint32_t units_per_em = 0;
  std::optional<HintReference> hint_reference;
};
std::optional<FaceCheck> inspect_face(hb_font_t* font);

// The font families of one text context: faces registered from blobs or
// files, looked up by name with letter case ignored, and fallback families
// per script and language.
class FontCollection {
 public:
  FontCollection();
  ~FontCollection();
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;
  FontCollection(FontCollection&&) = default;

  // Registers every usable face of the blob; returns the ids of the families
  // that received faces, in registration order, each once.
  std::vector<uint64_t> register_data(const FontDataRef& data);
  std::vector<uint64_t> register_file(const std::filesystem::path& path);

  [[nodiscard]] std::optional<uint64_t> family_id(std::string_view name) const;
  [[nodiscard]] const Family* family(uint64_t id) const;
  [[nodiscard]] std::vector<uint64_t> family_ids() const;
  [[nodiscard]] std::span<const Face> faces() const { return faces_; }
  [[nodiscard]] const Face& face(uint32_t index) const { return faces_[index]; }
  [[nodiscard]] std::optional<uint32_t> find_face(uint64_t data_id, uint32_t face_index) const;

  // The face of a family that CSS font matching picks for the attributes.
  [[nodiscard]] std::optional<uint32_t> match_face(uint64_t family,
                                                   const FaceAttributes& wanted) const;
  // The first listed family that exists, with its matched face.
  [[nodiscard]] std::optional<ResolvedFont> query(std::span<const std::string> names,
                                                  const FaceAttributes& wanted) const;

  void set_fallbacks(const FallbackKey& key, std::vector<uint64_t> families);
  void append_fallbacks(const FallbackKey& key, std::span<const uint64_t> families);
  [[nodiscard]] std::span<const uint64_t> fallbacks(const FallbackKey& key) const;

  // Raised by every registration that adds a face.
  [[nodiscard]] uint64_t generation() const { return generation_; }

 private:
  uint64_t family_for(const std::string& name);

  std::vector<Face> faces_;
  std::vector<Family> families_;  // family id = index + 1
  std::unordered_map<std::string, uint64_t> by_folded_name_;
  std::unordered_map<uint64_t, std::vector<std::pair<uint32_t, uint32_t>>> faces_by_data_;
  std::map<FallbackKey, std::vector<uint64_t>> fallbacks_;
  uint64_t generation_ = 0;
};

// Unicode lower-casing of a family name, the form names are compared in.
std::string fold_family_name(std::string_view name);

}  // namespace textlayout
