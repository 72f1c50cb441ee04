#include "src/recorder_records.h"

#include <gtest/gtest.h>

#include "platform/json/reader.h"

namespace morvex {
namespace {

struct Case {
  const char* text;
  const char* error;  // nullptr: reads
};

template <class R, std::size_t N>
void check_cases(const Case (&cases)[N]) {
  for (const auto& c : cases) {
    auto r = R::from_value(*json::parse(c.text));
    EXPECT_EQ(r ? std::string() : r.error(), c.error ? c.error : "") << c.text;
  }
}

TEST(Status, Reading) {
  const Case cases[] = {
      {"{}", nullptr},
      {"[]", nullptr},
      {R"(["idle", false, null, true])", nullptr},
      {R"(["idle", false, null, true, 1])", "invalid length 5, expected fewer elements in array"},
      {R"({"current_game_id": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"current_game_id": 12.0})", "invalid type: floating point `12.0`, expected u64"},
      {R"({"is_recording": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"status": null})", "invalid type: null, expected a string"},
      {"null", "invalid type: null, expected struct Status"},
  };
  check_cases<Status>(cases);
  auto s = Status::from_value(*json::parse(R"({"Is_Recording": true, "status": "paused",
                                              "current_game_id": 42})"));
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (Status{"paused", false, 42, false}));
  EXPECT_EQ(*Status::from_value(*json::parse("[]")), Status{});
}

TEST(Encoders, Reading) {
  const Case cases[] = {
      {R"({"available": [], "current": "x264"})", nullptr},
      {R"({"current": null})", "invalid type: null, expected a string"},
      {R"({"available": null})", "invalid type: null, expected a sequence"},
      {R"({"available": [{"is_hardware": true}]})", "missing field `id`"},
      {R"({"available": [null]})", "invalid type: null, expected struct EncoderInfo"},
      {R"({"available": [[]]})", "invalid length 0, expected struct EncoderInfo with 3 elements"},
      {R"({"available": [["x264", true, true, 1]]})",
       "invalid length 4, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct Encoders"},
  };
  check_cases<Encoders>(cases);
  auto e = EncoderInfo::from_value(*json::parse(R"(["x264"])"));
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, (EncoderInfo{"x264", false, false}));
}

TEST(AudioDevices, Reading) {
  const Case cases[] = {
      {R"({"input_devices": [["a", "A"]], "output_devices": []})", nullptr},
      {R"({"input_devices": [["a"]]})",
       "invalid length 1, expected struct AudioDevice with 3 elements"},
      {R"({"output_devices": [{}]})", "missing field `id`"},
      {R"({"output_devices": [{"id": "x"}]})", "missing field `name`"},
      {R"({"output_devices": [{"id": "x", "name": "y", "is_default": 1}]})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"input_devices": {}})", "invalid type: map, expected a sequence"},
      {"true", "invalid type: boolean `true`, expected struct AudioDevices"},
      {R"({"input_devices": [7]})", "invalid type: integer `7`, expected struct AudioDevice"},
  };
  check_cases<AudioDevices>(cases);
  auto d = AudioDevices::from_value(*json::parse(
      R"({"input_devices": [{"id": "1", "name": "Mic", "is_default": true, "driver": "x"},
                            {"id": "2", "name": "Mic 2", "is_default": true}]})"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->input_devices.size(), 2u);
  EXPECT_TRUE(d->input_devices[1].is_default);
  EXPECT_TRUE(d->output_devices.empty());
}

TEST(EncoderChoices, HardwareFirstKnownAndAvailableOnly) {
  auto labels = [](const char* text) {
    auto encoders = Encoders::from_value(*json::parse(text));
    EXPECT_TRUE(encoders);
    return encoder_choices(*encoders);
  };
  using L = std::vector<std::string_view>;
  EXPECT_EQ(labels(R"({"available": [["x264", false, true], ["jim_nvenc", true, true],
                                     ["amd_amf_h264", true, false]]})"),
            (L{"NVIDIA NVENC", "x264 (Software)"}));
  EXPECT_EQ(labels(R"({"available": [["x264", true, true], ["amd_amf_h264", true, true],
                                     ["qsv", true, true], ["x264", false, true]]})"),
            (L{"x264 (Software)", "AMD AMF", "x264 (Software)"}));
  EXPECT_EQ(labels(R"({"available": []})"), L{});
  EXPECT_EQ(encoder_label("jim_nvenc"), "NVIDIA NVENC");
  EXPECT_EQ(encoder_label("X264"), std::nullopt);
}

}  // namespace
}  // namespace morvex
