/*
 * Holds two ways of reading the daemon's settings reply against each other: straight from the
 * text, and through a parsed json::Value. Each reply line goes through both, and they must agree
 * on success, on the settings and on the error's text. The table also fixes which lines the
 * straight reader takes by itself, so a change that makes it decline more, or accept too much,
 * shows up even when the final results still agree.
 */
#include "src/settings_reply.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "src/ipc.h"

namespace morvex {
namespace {

// The default recordings folder depends on this variable, so a fixed value makes the expected path
// the same on any machine. The environment belongs to the whole process; it is cleared afterwards
// so that later tests do not see the fixture's folder.
class SettingsReplyTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("RECORD_DAEMON_HOME", "/fixture", 1); }
  void TearDown() override { unsetenv("RECORD_DAEMON_HOME"); }
};

// The text is pasted in as it is, with no check or escaping, so a case can carry repeated keys,
// broken JSON or invalid UTF-8.
std::string reply_with_data(const std::string& data) {
  return R"({"request_id":"r","success":true,"data":)" + data + "}";
}

std::string reply_with_settings(const std::string& settings) {
  return reply_with_data(R"({"settings":)" + settings + "}");
}

// The outer result fails when the reply itself cannot be used, the inner one when only its
// settings cannot. TRY hands a failure of the first step on as the outer error.
base::Result<base::Result<Settings>> through_value(std::string_view line) {
  json::Value data = TRY(reply_data(line));
  return parse_settings_reply(data);
}

// reads_through_value: read, but not straight.
enum class Outcome { reads, reads_through_value, settings_fail, reply_fails };

struct SettingsReplyCase {
  std::string line;
  Outcome outcome;
};

// Which stage fails matters as much as whether one does: settings_fail needs a good outer result
// with a bad inner one, and reply_fails a bad outer one.
TEST_F(SettingsReplyTest, ReadsStraightAsThroughAValue) {
  // The innermost pair is one level and the loop adds 124, which makes 125; the three objects
  // around it bring it to 128. The case that wraps it in one more array reaches 129 and must fail.
  std::string nested = "[]";
  // With the reply, its data and the settings, 128 levels in all.
  for (int i = 0; i < 124; ++i)
    nested = "[" + nested + "]";
  // A repeated key counts with its last value. A frame rate of "x" followed by 24 is therefore
  // valid, but the straight reader gives up at the "x" and leaves the line to the other way.
  // Faults after the settings, such as a trailing " x" or "nul", still spoil the reply, so reading
  // may not stop once the settings are complete. The same goes for bad UTF-8 under a key that is
  // otherwise skipped. The line cut to 60 characters ends just after the key "video".
  const SettingsReplyCase cases[] = {
      {reply_with_settings(R"({"video":{}})"), Outcome::reads},
      {reply_with_data(R"({"video":{}})"), Outcome::reads_through_value},
      {reply_with_settings(R"({"video":{"frame_rate":30,"frame_rate":50}})"), Outcome::reads},
      {reply_with_settings(R"({"video":{"frame_rate":"x","frame_rate":24}})"),
       Outcome::reads_through_value},
      {reply_with_settings(R"({"video":{"frame_rate":30},"video":{"quality":"low"}})"),
       Outcome::reads},
      {reply_with_data(R"({"settings":5,"settings":{"video":{}}})"), Outcome::reads_through_value},
      {reply_with_data(R"({"settings":{"video":{}},"settings":5})"), Outcome::settings_fail},
      {reply_with_data(R"({"settings":{"audio":{}}})"), Outcome::settings_fail},
      {reply_with_settings(R"({"vid\u0065o":{"quality":"hi\u0067h"}})"), Outcome::reads},
      {reply_with_settings(
           R"({"video":{"encoder_preset":{"type":"amf","bitrate":1,"type":"x264","crf":3}}})"),
       Outcome::reads},
      {reply_with_settings(R"({"video":{"encoder_preset":{"bitrate":5,"type":"nvenc"}}})"),
       Outcome::reads},
      {reply_with_settings(
           R"({"video":{"encoder_preset":{"type":"amf","quality":{"speed":{}},"quality":"quality"}}})"),
       Outcome::reads},
      {reply_with_settings(R"({"video":{"encoder_preset":["amf",9000,"speed"]}})"), Outcome::reads},
      {reply_with_settings(R"({"video":{"encoder_preset":{"bitrate":1}}})"),
       Outcome::settings_fail},
      {reply_with_settings(R"({"video":{"encoder_preset":{"type":5,"bitrate":"x"}}})"),
       Outcome::settings_fail},
      {reply_with_settings(R"({"video":{"encoder_preset":{"type":"vp9"}}})"),
       Outcome::settings_fail},
      {reply_with_settings(R"({"video":{"quality":{"ultra":null}},"output":["/p"]})"),
       Outcome::reads},
      {reply_with_settings(R"({"video":{},"audio":{"mic_device":null,"mic_device":"m"}})"),
       Outcome::reads},
      {reply_with_settings(
           R"({"video":{},"audio":{"capture_apps":[{"name":"a","type":"deviceinput","device":"d","volume":4,"volume":null}]}})"),
       Outcome::reads},
      {reply_with_settings(R"({"video":{},"audio":{"capture_apps":[{"type":"application"}]}})"),
       Outcome::settings_fail},
      // Two faults: through the value the first in key order (audio) is
      // named, while the text meets the video's first.
      {reply_with_settings(R"({"video":{"frame_rate":"x"},"audio":{"bitrate":"y"}})"),
       Outcome::settings_fail},
      {reply_with_settings(R"({"video":{"frame_rate":60.0}})"), Outcome::settings_fail},
      {reply_with_settings(R"({"video":{"quality":"High"}})"), Outcome::settings_fail},
      {reply_with_settings(R"({"video":{"quality":{"low":null,"high":null}}})"),
       Outcome::settings_fail},
      {reply_with_settings(R"({"video":{"quality":{"low":1,"low":null}}})"), Outcome::reads},
      {reply_with_settings(R"({"video":[{"type":"x264"},"low",30,true,0]})"),
       Outcome::settings_fail},
      {reply_with_settings(R"({"video":{},"daemon":{"poll_interval_ms":-5}})"),
       Outcome::settings_fail},
      {reply_with_settings(R"({"video":{"frame_rate":1,}})"), Outcome::reply_fails},
      {reply_with_settings(R"({"video":{"frame_rate":"x"}})").substr(0, 60), Outcome::reply_fails},
      {reply_with_settings(R"({"video":{}})") + " x", Outcome::reply_fails},
      {R"({"request_id":"r","success":true,"data":{"settings":{"video":{}}},"error":nul})",
       Outcome::reply_fails},
      {R"({"request_id":"r","success":true,"data":{"settings":{"video":{}}},"data":null})",
       Outcome::reply_fails},
      {R"({"success":true,"data":{"settings":{"video":{}}}})", Outcome::reply_fails},
      {R"({"request_id":"r","success":false,"data":{"settings":{"video":{}}},"error":"busy"})",
       Outcome::reply_fails},
      {R"({"request_id":"r","success":true,"data":null})", Outcome::settings_fail},
      {R"({"request_id":"r","success":true})", Outcome::settings_fail},
      {reply_with_settings(R"({"video":{},"deep":)" + nested + "}"), Outcome::reads},
      {reply_with_settings(R"({"video":{},"deep":[)" + nested + "]}"), Outcome::reply_fails},
      {reply_with_settings("{\"video\":{},\"output\":{\"path\":\"\xff\"}}"), Outcome::reply_fails},
      {reply_with_settings("{\"video\":{},\"skipped\":\"\xc3\x28\"}"), Outcome::reply_fails},
      {reply_with_settings("{\"video\":{},\"output\":{\"path\":\"\xc3\xa9t\xc3\xa9\"}}"),
       Outcome::reads},
  };
  for (const SettingsReplyCase& c : cases) {
    // The straight reader must give nothing for the other three outcomes, failures included; it
    // does not report them itself.
    EXPECT_EQ(read_settings_straight(c.line).has_value(), c.outcome == Outcome::reads) << c.line;
    auto straight = read_settings_reply(c.line);
    auto value = through_value(c.line);
    // An assertion, because the lines below look into both results and need them to have the same
    // shape.
    ASSERT_EQ(straight.has_value(), value.has_value()) << c.line;
    if (!straight) {
      EXPECT_EQ(straight.error(), value.error()) << c.line;
      EXPECT_EQ(c.outcome, Outcome::reply_fails) << c.line << ": " << straight.error();
      // Without an outer value there is no inner result to compare.
      continue;
    }
    ASSERT_EQ(straight->has_value(), value->has_value()) << c.line;
    if (*straight) {
      // The first star opens the reply's result, the second the settings' result.
      EXPECT_EQ(**straight, **value) << c.line;
      // Both kinds of successful reading end here; the check on the straight reader above tells
      // them apart.
      EXPECT_NE(c.outcome, Outcome::settings_fail) << c.line;
      EXPECT_NE(c.outcome, Outcome::reply_fails) << c.line;
    } else {
      // The wording must match too. With faults in both video and audio, both ways have to name
      // the audio one.
      EXPECT_EQ(straight->error(), value->error()) << c.line;
      EXPECT_EQ(c.outcome, Outcome::settings_fail) << c.line << ": " << straight->error();
    }
  }
}

// Repeats keys at three depths: the video object, its frame rate, and the type and bitrate inside
// the preset. The frame rate goes 30, 24, 50 and ends at 50; the preset ends as x264 with bitrate
// 2, although "amf" and 1 came first.
TEST_F(SettingsReplyTest, ARepeatedKeyKeepsItsLaterValue) {
  auto reply = read_settings_reply(reply_with_settings(
      R"({"video":{"frame_rate":30,"encoder_preset":{"type":"amf","bitrate":1,"type":"x264"}},)"
      R"("video":{"frame_rate":24,"frame_rate":50,)"
      R"("encoder_preset":{"type":"amf","bitrate":1,"type":"x264","bitrate":2}}})"));
  // Both results must hold before they are opened. `settings` then refers into `reply`, which has
  // to outlive it.
  ASSERT_TRUE(reply && *reply);
  const Settings& settings = **reply;
  EXPECT_EQ(settings.video.frame_rate, 50u);
  // Only the bitrate is set; the other fields must equal a new preset's defaults, so nothing may
  // remain from the "amf" that was read first.
  X264Preset x264;
  x264.bitrate = 2;
  EXPECT_EQ(settings.video.encoder_preset, EncoderPreset{x264});
  // The reply names no output folder, so the default under the fixture's home fills it in.
  EXPECT_EQ(settings.output.path, "/fixture/data/recordings");
}

}  // namespace
}  // namespace morvex
