/*
 * Checks how audio and daemon settings are read from JSON and written back, down to the exact
 * error texts. A text goes through `json::parse` and then the type's `from_value`, which gives a
 * value or an error message; `to_value` goes the other way. The audio types are read from an
 * object by key or from an array by position.
 */
#include "src/audio_settings.h"

#include <gtest/gtest.h>

#include "platform/json/reader.h"

namespace morvex {
namespace {

struct Case {
  const char* text;
  const char* error;  // nullptr: reads
};

TEST(AudioSource, Reading) {
  // In an array the length reported is the index of the first absent element that has no default.
  // `id` (0) and `enabled` (4) have one, so `[]` stops at `name` and reports 1, while four
  // elements stop at `volume` and report 5. In an object `volume` may be left out. A `type` is a
  // string or a map with one key whose value is null.
  const Case cases[] = {
      {R"({"name": "a", "type": "application", "device": "d"})", nullptr},
      {R"({"type": "application"})", "missing field `name`"},
      {R"({"name": "a", "type": "application"})", "missing field `device`"},
      {R"({"name": "a", "device": "d"})", "missing field `type`"},
      {R"({"name": "a", "type": "Application", "device": "d"})",
       "unknown variant `Application`, expected one of `application`, `deviceoutput`, "
       "`deviceinput`"},
      {R"({"name": "a", "type": {"deviceinput": null}, "device": "d"})", nullptr},
      {R"({"name": "a", "type": {"deviceinput": 1}, "device": "d"})",
       "invalid type: integer `1`, expected unit"},
      {R"({"name": "a", "type": {}, "device": "d"})",
       "invalid value: map, expected map with a single key"},
      {R"({"name": "a", "type": {"deviceinput": null, "application": null}, "device": "d"})",
       "invalid value: map, expected map with a single key"},
      {R"({"name": "a", "type": 3, "device": "d"})",
       "invalid type: integer `3`, expected string or map"},
      {R"({"name": "a", "type": "application", "device": "d", "volume": 1.0})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"name": "a", "type": "application", "device": "d", "volume": null})", nullptr},
      {R"(null)", "invalid type: null, expected struct AudioSource"},
      {R"([])", "invalid length 1, expected struct AudioSource with 6 elements"},
      {R"(["i"])", "invalid length 1, expected struct AudioSource with 6 elements"},
      {R"(["i", "n"])", "invalid length 2, expected struct AudioSource with 6 elements"},
      {R"(["i", "n", "application"])",
       "invalid length 3, expected struct AudioSource with 6 elements"},
      {R"(["i", "n", "application", "d"])",
       "invalid length 5, expected struct AudioSource with 6 elements"},
      {R"(["i", "n", "application", "d", true])",
       "invalid length 5, expected struct AudioSource with 6 elements"},
      {R"(["i", "n", "application", "d", true, null])", nullptr},
      {R"(["i", "n", "application", "d", true, null, 1])",
       "invalid length 7, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto r = AudioSource::from_value(*json::parse(c.text));
    // Success counts as an empty error text on both sides, so a mismatch prints the message that
    // came instead.
    EXPECT_EQ(r ? std::string() : r.error(), c.error ? c.error : "") << c.text;
  }
}

TEST(AudioSource, DefaultsAndWriting) {
  // The unknown key "x" is ignored, the missing `id` becomes empty and `enabled` becomes true. A
  // null volume means none, and writing then leaves the key out.
  auto r = AudioSource::from_value(*json::parse(R"({"name": "n", "type": "deviceoutput",
                                                    "device": "d", "volume": null, "x": 1})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (AudioSource{"", "n", AudioSourceType::device_output, "d", true, std::nullopt}));
  EXPECT_EQ(*json::write_compact(r->to_value()),
            R"({"device":"d","enabled":true,"id":"","name":"n","type":"deviceoutput"})");
  // Zero is a volume of its own and is written, not taken for an absent one.
  r->volume = 0;
  EXPECT_EQ(r->to_value()["volume"], 0);
}

TEST(AudioSettings, ArrayAndDefaults) {
  // The one element fills the first position, `enabled`, and the others keep their defaults. Even
  // an empty array is accepted here, unlike for AudioSource.
  auto r = AudioSettings::from_value(*json::parse("[false]"));
  ASSERT_TRUE(r) << r.error();
  AudioSettings expected;
  expected.enabled = false;
  EXPECT_EQ(*r, expected);
  auto empty = AudioSettings::from_value(*json::parse("[]"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, AudioSettings{});
  auto mic = AudioSettings::from_value(*json::parse(R"({"mic_device": null, "bitrate": 5,
                                                        "game_volume": 250})"));
  ASSERT_TRUE(mic);
  EXPECT_EQ(mic->bitrate, 5u);
  // A volume above 100 is kept as read.
  EXPECT_EQ(mic->game_volume, 250u);
  EXPECT_EQ(mic->to_value()["mic_device"], nullptr);
  // Of two wrong keys the one that sorts first is reported.
  auto two = AudioSettings::from_value(*json::parse(R"({"mic_volume": "x", "channels": "y"})"));
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error(), "invalid type: string \"y\", expected u32");
}

TEST(DaemonSettings, Defaults) {
  auto r = DaemonSettings::from_value(*json::parse("{}"));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, DaemonSettings{});
  EXPECT_TRUE(r->auto_record && r->monitor_client && r->save_timeline);
  // An unset `socket_path` is written as null, whereas an AudioSource without a volume drops the
  // key.
  EXPECT_EQ(*json::write_compact(r->to_value()),
            R"({"auto_record":true,"log_level":"info","monitor_client":true,)"
            R"("poll_interval_ms":1000,"save_timeline":true,"socket_path":null})");
}

}  // namespace
}  // namespace morvex
