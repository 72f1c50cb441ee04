#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"

namespace morvex {

// Quality of the AMD encoder.
enum class AmfQuality : std::uint8_t { speed, balanced, quality };

// The variants of an encoder preset (see EncoderPreset).
struct NvencPreset {
  std::uint32_t bitrate = 8000;
  std::uint32_t cq_level = 20;
  bool two_pass = true;
  bool operator==(const NvencPreset&) const = default;
};

struct AmfPreset {
  std::uint32_t bitrate = 8000;
  AmfQuality quality = AmfQuality::balanced;
  bool operator==(const AmfPreset&) const = default;
};

struct X264Preset {
  std::string preset = "veryfast";
  std::uint32_t bitrate = 6000;
  std::optional<std::uint32_t> crf;
  bool operator==(const X264Preset&) const = default;
};

// The encoder choice of the video section, written as one object whose key
// "type" names the variant. Morvex hands every field to the recorder as is.
struct EncoderPreset {
  using Nvenc = NvencPreset;
  using Amf = AmfPreset;
  using X264 = X264Preset;

  std::variant<Nvenc, Amf, X264> variant = Nvenc{};

  bool operator==(const EncoderPreset&) const = default;

  // Object form {"type": tag, fields...} or array form [tag, fields...];
  // errors of the tag come before errors of the fields.
  static base::Result<EncoderPreset> from_value(const json::Value& value);
  static base::Result<void> from_text(json::TextReader& reader, EncoderPreset& out);
  json::Value to_value() const;

  // The preset for a newly chosen encoder, named by display name or id:
  // every field but the bitrate is reset.
  static EncoderPreset for_encoder(const EncoderPreset& current, std::string_view name);

  std::uint32_t bitrate() const;
};

// "NVIDIA NVENC", "AMD AMF" or "x264 (Software)" by the preset's variant.
std::string_view encoder_display_name(const EncoderPreset& preset);

}  // namespace morvex
