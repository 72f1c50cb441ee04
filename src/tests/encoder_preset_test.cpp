/*
 * Checks how an EncoderPreset is read from JSON, written back, and changed to fit another encoder.
 * The type tag picks one of three presets, and fields that are left out take that preset's
 * defaults. The tables pair each input with a result or an exact error text, so a change of
 * wording in the reader shows up here too.
 */
#include "src/encoder_preset.h"

#include <gtest/gtest.h>

#include "platform/json/reader.h"

namespace morvex {
namespace {

struct ReadingCase {
  const char* text;
  const char* error;  // nullptr: reads
};

TEST(EncoderPreset, ReadingErrors) {
  // A preset may also be an array with the tag first and the fields in order. The tag is not
  // counted in the lengths: ["amf", 7000, "speed", 1] has length 3 where 2 are expected. A field
  // that belongs to another preset is skipped whatever its type, so nvenc accepts a crf of
  // "anything".
  const ReadingCase cases[] = {
      {R"({"type": "NVENC"})", "unknown variant `NVENC`, expected one of `nvenc`, `amf`, `x264`"},
      {R"({"type": 1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"bitrate": 1})", "missing field `type`"},
      {R"("nvenc")",
       "invalid type: string \"nvenc\", expected internally tagged enum EncoderPreset"},
      {R"(null)", "invalid type: null, expected internally tagged enum EncoderPreset"},
      // The tag is reported before the fields.
      {R"({"type": "x", "bitrate": "y"})",
       "unknown variant `x`, expected one of `nvenc`, `amf`, `x264`"},
      {R"({"type": "nvenc", "bitrate": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"type": "nvenc", "two_pass": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"type": "x264", "preset": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"type": "x264", "crf": 2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"type": "nvenc", "crf": "anything"})", nullptr},
      {R"([])", "missing field `type`"},
      {R"(["amf", 7000, "speed", 1])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["nvenc", 1, 2, true, 4])", "invalid length 4, expected 3 elements in sequence"},
      {R"({"type": "amf", "quality": "Balanced"})",
       "unknown variant `Balanced`, expected one of `speed`, `balanced`, `quality`"},
      {R"({"type": "amf", "quality": null})", "invalid type: null, expected string or map"},
      {R"({"type": "amf", "quality": {"balanced": {}}})", nullptr},
      {R"({"type": "amf", "quality": {"balanced": {"a": 1}}})", "invalid type: map, expected unit"},
      {R"({"type": "amf", "quality": {"balanced": []}})", "invalid type: sequence, expected unit"},
  };
  for (const auto& c : cases) {
    auto r = EncoderPreset::from_value(*json::parse(c.text));
    // Success and a null error both become the empty string, so one comparison catches an
    // unexpected failure as well as an unexpected success.
    EXPECT_EQ(r ? std::string() : r.error(), c.error ? c.error : "") << c.text;
  }
}

TEST(EncoderPreset, Defaults) {
  struct Read {
    const char* text;
    EncoderPreset expected;
  };
  // A crf that is null reads the same as one left out, and an array may stop early: ["x264",
  // "medium", 4000] leaves crf empty. A quality may be a plain name or a map with that name as its
  // one key.
  const Read cases[] = {
      {R"({"type": "nvenc"})", {NvencPreset{8000, 20, true}}},
      {R"({"type": "x264"})", {X264Preset{"veryfast", 6000, std::nullopt}}},
      {R"({"type": "amf"})", {AmfPreset{8000, AmfQuality::balanced}}},
      {R"({"type": "x264", "crf": null})", {X264Preset{"veryfast", 6000, std::nullopt}}},
      {R"({"type": "x264", "crf": 23})", {X264Preset{"veryfast", 6000, 23}}},
      {R"(["x264", "medium", 4000])", {X264Preset{"medium", 4000, std::nullopt}}},
      {R"(["amf", 7000, {"speed": null}])", {AmfPreset{7000, AmfQuality::speed}}},
  };
  for (const auto& c : cases) {
    auto r = EncoderPreset::from_value(*json::parse(c.text));
    // Must stop the test on a failure, since the next line takes the value out of the result.
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.expected) << c.text;
  }
}

TEST(EncoderPreset, WrittenForms) {
  // The keys come out in alphabetical order, with the tag among them and not in front.
  EXPECT_EQ(*json::write_compact(EncoderPreset{NvencPreset{}}.to_value()),
            R"({"bitrate":8000,"cq_level":20,"two_pass":true,"type":"nvenc"})");
  EXPECT_EQ(*json::write_compact(EncoderPreset{AmfPreset{}}.to_value()),
            R"({"bitrate":8000,"quality":"balanced","type":"amf"})");
  // An empty crf is written as null, not left out.
  EXPECT_EQ(*json::write_compact(EncoderPreset{X264Preset{}}.to_value()),
            R"({"bitrate":6000,"crf":null,"preset":"veryfast","type":"x264"})");
  EncoderPreset with_crf{X264Preset{"slow", 4500, 23}};
  EXPECT_EQ(with_crf.to_value()["crf"], 23);
  EXPECT_EQ(*EncoderPreset::from_value(with_crf.to_value()), with_crf);
  auto nvenc = EncoderPreset::from_value(*json::parse(R"({"type": "nvenc", "crf": 3})"));
  // The foreign crf was dropped on reading, so it does not reappear when the preset is saved.
  EXPECT_FALSE(nvenc->to_value().contains("crf"));
}

TEST(EncoderPreset, ForEncoder) {
  struct Case {
    EncoderPreset current;
    const char* name;
    EncoderPreset expected;
  };
  // Only the bitrate carries over and the rest returns to defaults, even when the kind stays the
  // same: nvenc with 9000, 18, false becomes 9000, 20, true. Names are matched by the parts they
  // contain, and case counts: "amf" and "AMD AMF" give amf, but "Amf" fits nothing and falls back
  // to nvenc, as the empty name does.
  const Case cases[] = {
      {{X264Preset{"slow", 4500, 20}}, "NVIDIA NVENC", {NvencPreset{4500, 20, true}}},
      {{NvencPreset{9000, 18, false}}, "x264 (Software)", {X264Preset{"veryfast", 9000, {}}}},
      {{AmfPreset{7000, AmfQuality::speed}},
       "amd_amf_h264",
       {AmfPreset{7000, AmfQuality::balanced}}},
      {{AmfPreset{7000, AmfQuality::speed}}, "Amf", {NvencPreset{7000, 20, true}}},
      {{NvencPreset{9000, 18, false}}, "amf", {AmfPreset{9000, AmfQuality::balanced}}},
      {{NvencPreset{9000, 18, false}}, "AMD AMF", {AmfPreset{9000, AmfQuality::balanced}}},
      {{NvencPreset{9000, 18, false}}, "x264", {X264Preset{"veryfast", 9000, {}}}},
      {{NvencPreset{9000, 18, false}}, "", {NvencPreset{9000, 20, true}}},
      {{NvencPreset{9000, 18, false}}, "jim_nvenc", {NvencPreset{9000, 20, true}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncoderPreset::for_encoder(c.current, c.name), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace morvex
