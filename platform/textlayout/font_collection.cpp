/*
 * Registers font faces from bytes or files, groups them into families by case-folded name, and
 * picks the face nearest to wanted attributes. register_data parses and filters each face, then
 * records it in faces_, in its family and in an index by data id, and these three must stay in
 * step. Lookups run the other way: query folds a name to a family id, and match_face chooses among
 * that family's faces. Fallback lists are stored per key, and changes to them or to the faces move
 * the generation on.
 */
#include "platform/textlayout/font_collection.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/textlayout/hb_handles.h"

namespace textlayout {

namespace {

// A collection's generation changes with every registered face and every
// change of a fallback list, to a value no collection has had before:
// what a build chose from one generation holds for every build of it.
uint64_t next_generation() {
  // One counter serves all collections. fetch_add alone makes the values distinct, so relaxed
  // order is enough, and the first value given out is 1.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Asks HarfBuzz twice: first for the length, then for the text. The buffer has one extra byte
// because HarfBuzz writes a terminating NUL, and the resize drops it again. A missing entry gives
// an empty string.
std::string name_entry(hb_face_t* face, hb_ot_name_id_t id) {
  hb_language_t english = hb_language_from_string("en", -1);
  unsigned size = hb_ot_name_get_utf8(face, id, english, nullptr, nullptr);
  if (size == 0) return {};
  std::string out(size + 1, '\0');
  unsigned length = size + 1;
  hb_ot_name_get_utf8(face, id, english, &length, out.data());
  out.resize(length);
  return out;
}

FaceAttributes read_attributes(hb_face_t* face, hb_font_t* font) {
  FaceAttributes attributes;
  attributes.weight = hb_style_get_value(font, HB_STYLE_TAG_WEIGHT);
  // HarfBuzz reports width in percent, so 75 becomes 0.75. The negated test below also catches
  // NaN, not just zero and negative values.
  attributes.stretch = hb_style_get_value(font, HB_STYLE_TAG_WIDTH) / 100.0f;
  if (!(attributes.stretch > 0)) attributes.stretch = 1;
  // The italic value alone does not tell italic from oblique here, so the subfamily name decides,
  // with the typographic name preferred over the older one.
  if (hb_style_get_value(font, HB_STYLE_TAG_ITALIC) > 0.5f) {
    std::string subfamily = name_entry(face, HB_OT_NAME_ID_TYPOGRAPHIC_SUBFAMILY);
    if (subfamily.empty()) subfamily = name_entry(face, HB_OT_NAME_ID_FONT_SUBFAMILY);
    if (subfamily.find("Oblique") != std::string::npos) {
      attributes.style = FontStyle::Oblique;
      float angle = hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE);
      if (angle != 0) attributes.oblique_angle = angle;
    } else {
      attributes.style = FontStyle::Italic;
    }
  }
  return attributes;
}

// Gives the top edge of the character's glyph in the font's current scale, or nothing when the
// glyph is unmapped or has no height.
std::optional<float> glyph_top(hb_font_t* font, char32_t c) {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(font, c, &glyph)) return std::nullopt;
  hb_glyph_extents_t extents{};
  if (!hb_font_get_glyph_extents(font, glyph, &extents) || extents.height == 0) return std::nullopt;
  return static_cast<float>(extents.y_bearing);
}

// CSS Fonts 4 style matching: a smaller rank is a better match.
int style_rank(FontStyle wanted, FontStyle have) {
  // Rows are the wanted style and columns the style at hand, both indexed by enum value, so the
  // enum must keep the order normal, italic, oblique.
  static constexpr int kOrder[3][3] = {
      {0, 2, 1},  // normal: normal, oblique, italic
      {2, 0, 1},  // italic: italic, oblique, normal
      {2, 1, 0},  // oblique: oblique, italic, normal
  };
  return kOrder[static_cast<int>(wanted)][static_cast<int>(have)];
}

// CSS Fonts 4, font-weight matching: the order in which weights are taken.
bool weight_better(float wanted, float a, float b) {
  // Keys compare by group first, then by distance. For a wanted 400, a 500 gets {1, 100}, a 300
  // gets {2, 100} and a 600 gets {3, 200}, so they are taken in that order. Equal keys return
  // false, which keeps the current choice.
  auto key = [wanted](float w) -> std::pair<int, float> {
    if (w == wanted) return {0, 0};
    if (wanted >= 400 && wanted <= 500) {
      if (w > wanted && w <= 500) return {1, w - wanted};
      if (w < wanted) return {2, wanted - w};
      return {3, w - wanted};
    }
    if (wanted < 400) {
      if (w < wanted) return {1, wanted - w};
      return {2, w - wanted};
    }
    if (w > wanted) return {1, w - wanted};
    return {2, wanted - w};
  };
  return key(a) < key(b);
}

bool stretch_better(float wanted, float a, float b) {
  auto key = [wanted](float s) -> std::pair<int, float> {
    if (s == wanted) return {0, 0};
    bool narrower_first = wanted <= 1;
    // Group 1 is the preferred side: narrower when the wanted stretch is at most 1, wider
    // otherwise. For a wanted 1, 0.5 beats 1.125 although it lies further away.
    if ((s < wanted) == narrower_first) return {1, std::fabs(s - wanted)};
    return {2, std::fabs(s - wanted)};
  };
  return key(a) < key(b);
}

}  // namespace

bool Face::has_glyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font, c, &glyph);
}

std::optional<FaceCheck> inspect_face(hb_font_t* font) {
  hb_face_t* face = hb_font_get_face(font);
  HbBlob head(hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd')));
  unsigned length = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(hb_blob_get_data(head.get(), &length));
  // Units per em is a big-endian 16-bit number at offset 18 of the 54-byte head table: bytes 0x03
  // 0xE8 give 1000. A missing or short table counts as 0, and the face is refused.
  uint32_t units_per_em = length >= 54 ? (uint32_t{bytes[18]} << 8) | bytes[19] : 0;
  if (units_per_em == 0) return std::nullopt;
  FaceCheck check{units_per_em, std::nullopt};
  std::optional<float> o_top = glyph_top(font, U'o');
  std::optional<float> x_top = glyph_top(font, U'X');
  if (o_top && x_top) check.hint_reference = HintReference{*o_top, *x_top};
  return check;
}

std::string fold_family_name(std::string_view name) {
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Plain ASCII names are folded without ICU. Registration and lookup both fold through here, so
  // their keys agree.
  if (ascii) {
    std::string out(name);
    for (char& c : out)
      c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return out;
  }
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
      .toLower()
      .toUTF8String(out);
  return out;
}

FontCollection::FontCollection() = default;

FontCollection::~FontCollection() {
  // This runs before the members are destroyed, so each face still holds its data while its font
  // is released.
  for (Face& face : faces_)
    hb_font_destroy(face.font);
}

uint64_t FontCollection::family_for(const std::string& name) {
  std::string folded = fold_family_name(name);
  if (auto it = by_folded_name_.find(folded); it != by_folded_name_.end()) return it->second;
  // Ids are positions in families_ plus one, which leaves 0 free as an invalid id. Families must
  // therefore never be removed or reordered. The first spelling seen is kept as the name.
  uint64_t id = families_.size() + 1;
  families_.push_back(Family{id, name, {}});
  by_folded_name_.emplace(std::move(folded), id);
  return id;
}

std::vector<uint64_t> FontCollection::register_data(const FontDataRef& data) {
  std::vector<uint64_t> added;
  std::span<const uint8_t> bytes = data->bytes();
  // HarfBuzz neither copies nor frees these bytes, so they must outlive every font made from the
  // blob; each Face stores the data beside its font.
  HbBlob blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                             nullptr));
  unsigned count = hb_face_count(blob.get());
  for (unsigned index = 0; index < count; ++index) {
    // A face already known by data id and index is skipped, so registering the same data twice
    // adds nothing and returns no ids for it.
    if (find_face(data->id(), index)) continue;
    HbFace hb_face(hb_face_create(blob.get(), index));
    HbFont font(hb_font_create(hb_face.get()));
    std::optional<FaceCheck> check = inspect_face(font.get());
    std::string name = name_entry(hb_face.get(), HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (name.empty()) name = name_entry(hb_face.get(), HB_OT_NAME_ID_FONT_FAMILY);
    // Rejection comes before family_for, so an unusable face leaves no empty family behind.
    if (!check || name.empty() || hb_face_get_glyph_count(hb_face.get()) == 0) continue;
    Face face;
    face.data = data;
    face.index = index;
    face.family = family_for(name);
    face.attributes = read_attributes(hb_face.get(), font.get());
    face.units_per_em = check->units_per_em;
    face.hint_reference = check->hint_reference;
    face.font = font.release();  // owned by the collection, released in its destructor
    auto face_index = static_cast<uint32_t>(faces_.size());
    faces_.push_back(std::move(face));
    // face has been moved from, so its family is read back from faces_. The family stores the
    // position in faces_, not the index within the font data.
    families_[faces_.back().family - 1].faces.push_back(face_index);
    faces_by_data_[data->id()].emplace_back(index, face_index);
    // Several faces of one family report its id once.
    if (std::find(added.begin(), added.end(), faces_.back().family) == added.end()) {
      added.push_back(faces_.back().family);
    }
    generation_ = next_generation();
  }
  return added;
}

std::vector<uint64_t> FontCollection::register_file(const std::filesystem::path& path) {
  std::optional<FontDataRef> data = FontData::read_file(path);
  if (!data) return {};
  return register_data(*data);
}

std::optional<uint64_t> FontCollection::family_id(std::string_view name) const {
  auto it = by_folded_name_.find(fold_family_name(name));
  // A family without faces is treated as unknown.
  if (it == by_folded_name_.end() || families_[it->second - 1].faces.empty()) return std::nullopt;
  return it->second;
}

const Family* FontCollection::family(uint64_t id) const {
  if (id == 0 || id > families_.size()) return nullptr;
  return &families_[id - 1];
}

std::vector<uint64_t> FontCollection::family_ids() const {
  std::vector<uint64_t> ids;
  for (const Family& family : families_) {
    if (!family.faces.empty()) ids.push_back(family.id);
  }
  return ids;
}

std::optional<uint32_t> FontCollection::find_face(uint64_t data_id, uint32_t face_index) const {
  auto it = faces_by_data_.find(data_id);
  if (it == faces_by_data_.end()) return std::nullopt;
  for (auto [index, face] : it->second) {
    if (index == face_index) return face;
  }
  return std::nullopt;
}

// Compares stretch first, then style, then weight; a later criterion counts only when the earlier
// ones tie. Wanting normal style at 700, a normal 400 beats an italic 700. Full ties keep the face
// registered first, and the oblique angle plays no part.
std::optional<uint32_t> FontCollection::match_face(uint64_t family_id,
                                                   const FaceAttributes& wanted) const {
  const Family* found = family(family_id);
  if (found == nullptr || found->faces.empty()) return std::nullopt;
  uint32_t best = found->faces.front();
  for (uint32_t candidate : found->faces) {
    const FaceAttributes& a = faces_[candidate].attributes;
    const FaceAttributes& b = faces_[best].attributes;
    if (a.stretch != b.stretch) {
      if (stretch_better(wanted.stretch, a.stretch, b.stretch)) best = candidate;
      continue;
    }
    int rank_a = style_rank(wanted.style, a.style), rank_b = style_rank(wanted.style, b.style);
    if (rank_a != rank_b) {
      if (rank_a < rank_b) best = candidate;
      continue;
    }
    if (weight_better(wanted.weight, a.weight, b.weight)) best = candidate;
  }
  return best;
}

// Names are in order of preference: the first family that exists wins with its nearest face, even
// if a later one would match the attributes exactly.
std::optional<ResolvedFont> FontCollection::query(std::span<const std::string> names,
                                                  const FaceAttributes& wanted) const {
  for (const std::string& name : names) {
    std::optional<uint64_t> id = family_id(name);
    if (!id) continue;
    std::optional<uint32_t> face = match_face(*id, wanted);
    if (!face) continue;
    const Face& f = faces_[*face];
    return ResolvedFont{f.data, f.index, *face, f.attributes};
  }
  return std::nullopt;
}

void FontCollection::set_fallbacks(const FallbackKey& key, std::vector<uint64_t> families) {
  fallbacks_[key] = std::move(families);
  generation_ = next_generation();
}

void FontCollection::append_fallbacks(const FallbackKey& key, std::span<const uint64_t> families) {
  // A key not seen before starts with an empty list. Duplicates are kept, and the order of
  // appending is preserved.
  std::vector<uint64_t>& list = fallbacks_[key];
  list.insert(list.end(), families.begin(), families.end());
  generation_ = next_generation();
}

// The span views the stored list, so setting or appending fallbacks for the same key can leave it
// dangling. An unknown key gives an empty span.
std::span<const uint64_t> FontCollection::fallbacks(const FallbackKey& key) const {
  auto it = fallbacks_.find(key);
  if (it == fallbacks_.end()) return {};
  return it->second;
}

}  // namespace textlayout
