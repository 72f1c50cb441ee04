/*
 * Reads and writes the encoder preset as JSON and maps encoder names to presets and back. Reading
 * settles the tag first, then takes the fields through the record spec of the variant it names;
 * writing uses the same specs and adds the tag. Objects in text are read in place, while other
 * text goes through from_value. The order of kTags, the variant's alternatives and the switch
 * cases must agree, because a tag travels between them as a bare index.
 */
#include "src/encoder_preset.h"

#include <fmt/format.h>

#include "platform/json/record.h"

namespace json {

using morvex::AmfQuality;
using morvex::EncoderPreset;

// The names stand in the order of AmfQuality's enumerators; keep both in step when adding one.
template <>
struct EnumNames<AmfQuality> {
  static constexpr std::string_view names[] = {"speed", "balanced", "quality"};
  // Inside the preset, a one-key object may also hold an empty object.
  static constexpr bool unit_may_be_empty_map = true;
};

// The spec is built on the first call and shared by later ones, so callers get a reference that
// stays valid.
template <>
const RecordSpec<EncoderPreset::Nvenc>& record_spec<EncoderPreset::Nvenc>() {
  using R = EncoderPreset::Nvenc;
  // The order matters for the array form, where fields have no keys: ["nvenc", 8000, 20, true].
  static constexpr Field<R> fields[] = {
      field<&R::bitrate>("bitrate"),
      field<&R::cq_level>("cq_level"),
      field<&R::two_pass>("two_pass"),
  };
  static const RecordSpec<R> spec{"Nvenc", fields, [] { return R{}; }};
  return spec;
}

template <>
const RecordSpec<EncoderPreset::Amf>& record_spec<EncoderPreset::Amf>() {
  using R = EncoderPreset::Amf;
  static constexpr Field<R> fields[] = {
      field<&R::bitrate>("bitrate"),
      field<&R::quality>("quality"),
  };
  static const RecordSpec<R> spec{"Amf", fields, [] { return R{}; }};
  return spec;
}

template <>
const RecordSpec<EncoderPreset::X264>& record_spec<EncoderPreset::X264>() {
  using R = EncoderPreset::X264;
  // Here preset comes before bitrate, unlike the other two variants, so an array starts ["x264",
  // "veryfast", 6000].
  static constexpr Field<R> fields[] = {
      field<&R::preset>("preset"),
      field<&R::bitrate>("bitrate"),
      field<&R::crf>("crf"),
  };
  static const RecordSpec<R> spec{"X264", fields, [] { return R{}; }};
  return spec;
}

}  // namespace json

namespace morvex {
namespace {

// Tags in variant order.
constexpr std::string_view kTags[] = {"nvenc", "amf", "x264"};

// Gives the tag's index in kTags, 1 for "amf". The match is exact, so "AMF" is an unknown variant.
base::Result<std::size_t> read_tag(const json::Value& tag) {
  if (!tag.is_string())
    return base::err(json::invalid_type(json::found(tag), "variant identifier"));
  const auto& name = tag.get_ref<const std::string&>();
  for (std::size_t i = 0; i < std::size(kTags); ++i) {
    if (kTags[i] == name) return i;
  }
  return base::err(json::unknown_variant(name, kTags));
}

// The caller has already matched V to the tag. In array form only rest is read, with the tag taken
// off; otherwise value must be an object, since get_ref relies on it.
template <class V>
base::Result<EncoderPreset> read_variant(const json::Value& value,
                                         std::span<const json::Value> rest, bool array_form) {
  const auto& spec = json::record_spec<V>();
  // The expected count leaves out the tag: Nvenc says "3 elements in sequence".
  auto variant = array_form
                     ? json::read_elements(
                           rest, spec, fmt::format("{} elements in sequence", spec.fields.size()))
                     : json::read_object(value.get_ref<const json::Object&>(), spec);
  return EncoderPreset{TRY(std::move(variant))};
}

// The tag token at the cursor.
base::Result<std::size_t> read_tag_text(json::TextReader& reader) {
  if (reader.peek() != '"')
    return base::err(json::text_type_error(reader, "variant identifier").error());
  std::string_view name = TRY(reader.string_view());
  for (std::size_t i = 0; i < std::size(kTags); ++i) {
    if (kTags[i] == name) return i;
  }
  return base::err(reader.error_after(json::unknown_variant(name, kTags)));
}

// The tag of the object at the cursor: a scout reads the whole object first,
// so that its text errors come before the tag's and the tag's before the
// fields', as from_value has them, and the last "type" counts, as in a value.
base::Result<std::size_t> find_tag_text(json::TextReader scout) {
  // The scout is a copy, so the caller's reader stays in front of the object and read_variant_text
  // can read it from the start.
  TRY(scout.begin_object());
  std::optional<json::TextReader> at_tag;
  for (bool first = true;; first = false) {
    std::string_view key;
    if (!TRY(scout.next_member(first, key))) break;
    // The copy is taken before skip moves past the value. A later key overwrites it:
    // {"type":"amf","type":"x264"} is read as x264.
    if (key == "type") at_tag = scout;
    TRY(scout.skip());
  }
  if (!at_tag) return base::err(scout.error_after(json::missing_field("type")));
  return read_tag_text(*at_tag);
}

template <class V>
base::Result<void> read_variant_text(json::TextReader& reader, EncoderPreset& out) {
  // Filled apart from out, so a failed read leaves the caller's preset as it was.
  V variant;
  TRY(json::read_object_text(reader, json::record_spec<V>(), variant));
  out.variant = std::move(variant);
  return {};
}

}  // namespace

base::Result<void> EncoderPreset::from_text(json::TextReader& reader, EncoderPreset& out) {
  // The array form is rare: it is read from its whole value.
  if (reader.peek() != '{') {
    json::Value value = TRY(reader.value());
    auto preset = from_value(value);
    if (!preset) return base::err(reader.error_after(preset.error()));
    out = std::move(*preset);
    return {};
  }
  // find_tag_text yields only 0, 1 or 2, so default stands for x264. A new tag needs its own case
  // here and in from_value, or it would be read as x264.
  switch (TRY(find_tag_text(reader))) {
    case 0:
      return read_variant_text<Nvenc>(reader, out);
    case 1:
      return read_variant_text<Amf>(reader, out);
    default:
      return read_variant_text<X264>(reader, out);
  }
}

base::Result<EncoderPreset> EncoderPreset::from_value(const json::Value& value) {
  const json::Value* tag = nullptr;
  std::span<const json::Value> rest;
  bool array_form = value.is_array();
  if (value.is_object()) {
    tag = json::member(value, "type");
  } else if (array_form) {
    const auto& array = value.get_ref<const json::Array&>();
    // An empty array leaves tag null and gets the same missing "type" error as an object without
    // that key.
    if (!array.empty()) {
      tag = &array.front();
      // rest points into value's own array and copies nothing.
      rest = std::span<const json::Value>(array).subspan(1);
    }
  } else {
    return base::err(
        json::invalid_type(json::found(value), "internally tagged enum EncoderPreset"));
  }
  if (tag == nullptr) return base::err(json::missing_field("type"));
  switch (TRY(read_tag(*tag))) {
    case 0:
      return read_variant<Nvenc>(value, rest, array_form);
    case 1:
      return read_variant<Amf>(value, rest, array_form);
    default:
      return read_variant<X264>(value, rest, array_form);
  }
}

json::Value EncoderPreset::to_value() const {
  json::Value out = std::visit([](const auto& v) { return json::write_record(v); }, variant);
  // The variant's index picks the tag, so Amf at index 1 is written as "amf", which read_tag turns
  // back into 1.
  out["type"] = std::string(kTags[variant.index()]);
  return out;
}

// Compiles only while each variant has a bitrate member of the same type.
std::uint32_t EncoderPreset::bitrate() const {
  return std::visit([](const auto& v) { return v.bitrate; }, variant);
}

// A name that matches neither list gives Nvenc, without an error; "NVIDIA NVENC" gets there this
// way. The bitrate carries over even between variants with different defaults: from x264 at 6000,
// "AMD AMF" gives 6000 and not 8000.
EncoderPreset EncoderPreset::for_encoder(const EncoderPreset& current, std::string_view name) {
  std::uint32_t bitrate = current.bitrate();
  if (name == "amf" || name == "AMD AMF" || name == "amd_amf_h264") {
    return {Amf{.bitrate = bitrate, .quality = AmfQuality::balanced}};
  }
  if (name == "x264" || name == "x264 (Software)") {
    return {X264{.preset = "veryfast", .bitrate = bitrate, .crf = std::nullopt}};
  }
  return {Nvenc{.bitrate = bitrate, .cq_level = 20, .two_pass = true}};
}

// for_encoder compares against these same texts. Changing "AMD AMF" or "x264 (Software)" here
// alone would make that choice fall through to Nvenc.
std::string_view encoder_display_name(const EncoderPreset& preset) {
  if (std::holds_alternative<EncoderPreset::Amf>(preset.variant)) return "AMD AMF";
  if (std::holds_alternative<EncoderPreset::X264>(preset.variant)) return "x264 (Software)";
  return "NVIDIA NVENC";
}

}  // namespace morvex
