/*
 * Checks that the recorder's settings can be read from JSON and written back without loss. Each
 * text goes through parse and then parse_settings_reply, and the result is compared either as an
 * error message or field by field. The last tests take the other direction through to_value and
 * look at how the default output path follows the environment. That path depends on
 * RECORD_DAEMON_HOME, so the fixture pins the variable before each test body runs.
 */
#include "src/settings.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/json/reader.h"

namespace morvex {
namespace {

// A text that is not JSON is recorded as a failure, but the test goes on with a default Value. The
// streamed value.error() is evaluated only when the expectation fails, so it is not called on a
// successful result.
json::Value parse(const char* text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text << ": " << value.error();
  return value ? *value : json::Value();
}

// The environment belongs to the whole process, so each test sets the variable afresh and removes
// it afterwards. A test may therefore change it in its body without affecting the next one. The
// final argument 1 makes setenv replace a value that is already there.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("RECORD_DAEMON_HOME", "/fixture", 1); }
  void TearDown() override { unsetenv("RECORD_DAEMON_HOME"); }
};

struct ReplyCase {
  const char* data;
  const char* error;  // nullptr: reads
};

// A reply is either a bare settings object, recognised by its "video" key, or an object holding
// one under "settings". When "settings" is present it decides alone: with {"settings": 5, "video":
// {}} the valid "video" beside it is not used. Past that step the errors carry the "settings did
// not parse" prefix.
TEST_F(SettingsTest, ReplyErrors) {
  // Numbers are judged by how they are written: 60.0 and 1.6e2 are floating point and refused for
  // a u32, although both are whole. 4294967296 is 2^32, one more than a u32 holds. A section given
  // as an array may not be longer than its field list, so 5 elements are too many for video's 4
  // fields, 12 for audio's 11 and 7 for daemon's 6.
  const ReplyCase cases[] = {
      {R"({"settings": {"video": {}}})", nullptr},
      {R"({"video": {}})", nullptr},
      {R"({"settings": 5, "video": {}})", "the daemon's reply carries no settings"},
      {R"({})", "the daemon's reply carries no settings"},
      {R"(null)", "the daemon's reply carries no settings"},
      {R"({"audio": {}, "daemon": {}, "output": {}})", "the daemon's reply carries no settings"},
      {R"([{}, {}, {}, {}])", "the daemon's reply carries no settings"},
      {R"({"video": null})",
       "settings did not parse: invalid type: null, expected struct VideoSettings"},
      {R"({"video": {"frame_rate": 60.0}})",
       "settings did not parse: invalid type: floating point `60.0`, expected u32"},
      {R"({"video": {"frame_rate": -1}})",
       "settings did not parse: invalid value: integer `-1`, expected u32"},
      {R"({"video": {"frame_rate": 4294967296}})",
       "settings did not parse: invalid value: integer `4294967296`, expected u32"},
      {R"({"video": {"quality": "High"}})",
       "settings did not parse: unknown variant `High`, expected one of `low`, `medium`, `high`, "
       "`ultra`"},
      {R"({"video": {"quality": {}}})",
       "settings did not parse: invalid value: map, expected map with a single key"},
      {R"({"video": {"quality": null}})",
       "settings did not parse: invalid type: null, expected string or map"},
      {R"({"video": {"quality": {"ultra": 1}}})",
       "settings did not parse: invalid type: integer `1`, expected unit"},
      {R"({"video": [{"type": "x264"}, "low", 30, true, 0]})",
       "settings did not parse: invalid length 5, expected fewer elements in array"},
      // Byte order: frame_rate is examined before quality.
      {R"({"video": {"quality": 1, "frame_rate": "x"}})",
       "settings did not parse: invalid type: string \"x\", expected u32"},
      {R"({"video": {"hardware_acceleration": "yes"}})",
       "settings did not parse: invalid type: string \"yes\", expected a boolean"},
      {R"({"video": {}, "output": {"path": 1}})",
       "settings did not parse: invalid type: integer `1`, expected a string"},
      {R"({"video": {}, "output": "x"})",
       "settings did not parse: invalid type: string \"x\", expected struct OutputSettings"},
      {R"({"video": {}, "audio": {"capture_apps": null}})",
       "settings did not parse: invalid type: null, expected a sequence"},
      {R"({"video": {}, "daemon": {"log_level": null}})",
       "settings did not parse: invalid type: null, expected a string"},
      {R"({"video": {}, "audio": {"bitrate": 160.0}})",
       "settings did not parse: invalid type: floating point `160.0`, expected u32"},
      {R"({"video": {}, "audio": {"bitrate": 1.6e2}})",
       "settings did not parse: invalid type: floating point `160.0`, expected u32"},
      {R"({"video": {}, "audio": [true, 1, 1, 1, true, 1, true, null, 1, [], 1, 0]})",
       "settings did not parse: invalid length 12, expected fewer elements in array"},
      {R"({"video": {}, "daemon": [true, true, 1, null, "info", true, 0]})",
       "settings did not parse: invalid length 7, expected fewer elements in array"},
      {R"({"video": {}, "daemon": {"poll_interval_ms": -5}})",
       "settings did not parse: invalid value: integer `-5`, expected u64"},
      {R"({"video": {}, "daemon": true})",
       "settings did not parse: invalid type: boolean `true`, expected struct DaemonSettings"},
      {R"({"video": {}, "audio": 1.5e300})",
       "settings did not parse: invalid type: floating point `1.5e300`, expected struct "
       "AudioSettings"},
      {R"({"video": {}, "audio": {"capture_apps": [{"name": "a", "type": "x", "device": "d"}]}})",
       "settings did not parse: unknown variant `x`, expected one of `application`, "
       "`deviceoutput`, `deviceinput`"},
      {R"({"video": {}, "audio": {"capture_apps": [{"type": "application"}]}})",
       "settings did not parse: missing field `name`"},
  };
  for (const auto& c : cases) {
    auto r = parse_settings_reply(parse(c.data));
    // Success and a null expected error both become an empty string, so one comparison covers the
    // cases that read and those that fail.
    EXPECT_EQ(r ? std::string() : r.error(), c.error ? c.error : "") << c.data;
  }
}

TEST_F(SettingsTest, DefaultsFillMissingSections) {
  auto r = parse_settings_reply(parse(R"({"settings": {"video": {}}})"));
  ASSERT_TRUE(r) << r.error();
  // Comparing with defaults() alone would still pass if a default changed, since both sides would
  // change together. The literal values below pin the defaults themselves.
  EXPECT_EQ(*r, Settings::defaults());
  const Settings& s = *r;
  EXPECT_EQ(s.video.encoder_preset, (EncoderPreset{NvencPreset{8000, 20, true}}));
  EXPECT_EQ(s.video.quality, Quality::high);
  EXPECT_EQ(s.video.frame_rate, 60u);
  EXPECT_TRUE(s.video.hardware_acceleration);
  EXPECT_EQ(s.output.path, "/fixture/data/recordings");
  EXPECT_EQ(s.output.naming_pattern, "{date}_{time}_{champion}");
  EXPECT_EQ(s.output.container, "mp4");
  EXPECT_EQ(s.audio, AudioSettings{});
  EXPECT_EQ(s.audio.bitrate, 160u);
  EXPECT_EQ(s.audio.sample_rate, 48000u);
  EXPECT_FALSE(s.audio.mic_device);
  EXPECT_EQ(s.daemon.poll_interval_ms, 1000u);
  EXPECT_EQ(s.daemon.log_level, "info");
}

// Sections may be objects or arrays read by position. Fields left off the end of an array keep
// their defaults: ["x264" preset, "low"] sets the first two video fields and leaves frame_rate at
// 60.
TEST_F(SettingsTest, SectionForms) {
  auto r = parse_settings_reply(parse(
      R"({"video": [{"type": "x264"}, "low"], "output": {"path": ""},
          "audio": [false], "daemon": {"socket_path": null, "poll_interval_ms": 18446744073709551615}})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->video.encoder_preset, (EncoderPreset{X264Preset{"veryfast", 6000, std::nullopt}}));
  EXPECT_EQ(r->video.quality, Quality::low);
  EXPECT_EQ(r->video.frame_rate, 60u);
  EXPECT_EQ(r->output.path, "");
  EXPECT_FALSE(r->audio.enabled);
  EXPECT_EQ(r->audio.bitrate, 160u);
  // This is 2^64 - 1, the largest u64. It has to stay an integer all the way, because a double
  // cannot hold it exactly.
  EXPECT_EQ(r->daemon.poll_interval_ms, 18446744073709551615u);
  EXPECT_EQ(r->daemon.socket_path, std::nullopt);

  // A quality may also be written as a map with one key and a null value. A repeated key is not an
  // error here: the last one wins, so frame_rate ends at 25.
  auto q = parse_settings_reply(parse(R"({"video": {"quality": {"ultra": null}, "frame_rate": 30,
                                          "frame_rate": 25, "x": 1, "y": [2]}})"));
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ(q->video.quality, Quality::ultra);
  EXPECT_EQ(q->video.frame_rate, 25u);
  auto written = q->to_value();
  ASSERT_TRUE(written);
  // Unknown keys are accepted on reading but not kept, so they do not come back when the settings
  // are written.
  EXPECT_FALSE((*written)["video"].contains("x"));
  EXPECT_FALSE((*written)["video"].contains("y"));
}

TEST_F(SettingsTest, WrittenKeyOrderAndRoundTrip) {
  Settings s = Settings::defaults();
  // The two sources differ in their volume: 0 is a real value and must be written, while the unset
  // one must leave its key out.
  s.audio.capture_apps.push_back(
      {"7", "Discord", AudioSourceType::application, "Discord", true, 0});
  s.audio.capture_apps.push_back({"", "Mic", AudioSourceType::device_input, "hw:1", false, {}});
  auto written = s.to_value();
  ASSERT_TRUE(written);
  // Keys come out in sorted order at each level, whatever order the structs use. Unset values are
  // not all treated alike: mic_device and socket_path are written as null, but an unset volume is
  // omitted.
  EXPECT_EQ(
      written->dump(),
      R"({"audio":{"apps_volume":100,"bitrate":160,"capture_apps":[{"device":"Discord","enabled":true,)"
      R"("id":"7","name":"Discord","type":"application","volume":0},{"device":"hw:1","enabled":false,)"
      R"("id":"","name":"Mic","type":"deviceinput"}],"capture_game":true,"capture_mic":false,)"
      R"("channels":2,"enabled":true,"game_volume":100,"mic_device":null,"mic_volume":100,)"
      R"("sample_rate":48000},"daemon":{"auto_record":true,"log_level":"info","monitor_client":true,)"
      R"("poll_interval_ms":1000,"save_timeline":true,"socket_path":null},"output":{"container":"mp4",)"
      R"("naming_pattern":"{date}_{time}_{champion}","path":"/fixture/data/recordings"},)"
      R"("video":{"encoder_preset":{"bitrate":8000,"cq_level":20,"two_pass":true,"type":"nvenc"},)"
      R"("frame_rate":60,"hardware_acceleration":true,"quality":"high"}})");
  // The written value has "video" at its top level, so it is accepted as a bare reply. The omitted
  // volume must read back as unset and not as 0 for the two to be equal.
  auto back = parse_settings_reply(*written);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
}

TEST_F(SettingsTest, OutputDefaultPathIsLookedUpEachTime) {
  EXPECT_EQ(OutputSettings::defaults().path, "/fixture/data/recordings");
  // Changing the variable between two calls shows that the path is not cached; a stored first
  // answer would still begin with /fixture.
  setenv("RECORD_DAEMON_HOME", "/other", 1);
  EXPECT_EQ(OutputSettings::defaults().path, "/other/data/recordings");
  // A section that leaves out its path gets the default as it stands at the time of reading.
  auto r = OutputSettings::from_value(parse(R"({"container": "mkv"})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->path, "/other/data/recordings");
  EXPECT_EQ(r->container, "mkv");
}

// Labels are capitalised for display and differ from the JSON names: "low" is read, while "High"
// is refused as an unknown variant.
TEST(Quality, Labels) {
  EXPECT_EQ(quality_label(Quality::low), "Low");
  EXPECT_EQ(quality_label(Quality::ultra), "Ultra");
}

}  // namespace
}  // namespace morvex
