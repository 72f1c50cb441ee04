#include <gtest/gtest.h>

#include "src/ui/settings_form.h"

namespace morvex {
namespace {

TEST(SettingsFormTest, TextFieldsReadBack) {
  struct Case {
    std::string poll;
    std::string bitrate;
    std::uint64_t poll_ms;
    std::uint32_t kbps;
  };
  const Case cases[] = {
      {" +250 ", "192", 250, 192},
      {"", "", 1000, 160},
      {"50", "10", 100, 32},
      {"abc", "500", 1000, 320},
      {"99999999999999999999", "4294967296", 1000, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.poll + " / " + c.bitrate);
    SettingsForm form;
    form.poll_interval.make_mut().text = c.poll;
    form.audio_bitrate.make_mut().text = c.bitrate;
    form.naming_pattern.make_mut().text = "  {date}  ";
    Settings s = form.to_settings();
    EXPECT_EQ(s.daemon.poll_interval_ms, c.poll_ms);
    EXPECT_EQ(s.audio.bitrate, c.kbps);
    EXPECT_EQ(s.output.naming_pattern, "{date}");
  }
}

TEST(SettingsFormTest, LoadKeepsUnsavedEdits) {
  SettingsForm form;
  Settings first = Settings::defaults();
  first.daemon.poll_interval_ms = 1500;
  form.load(first);
  EXPECT_TRUE(form.loaded);
  EXPECT_EQ(form.poll_interval->text, "1500");
  settings_select_changed(form, "container", "MKV");
  EXPECT_TRUE(form.dirty);
  EXPECT_EQ(form.settings.output.container, "mkv");
  form.load(Settings::defaults());
  EXPECT_EQ(form.settings.output.container, "mkv");
  form.dirty = false;
  form.load(Settings::defaults());
  EXPECT_EQ(form.settings.output.container, "mp4");
}

TEST(SettingsFormTest, Choices) {
  SettingsForm form;
  settings_select_changed(form, "quality", "Low");
  EXPECT_EQ(form.settings.video.quality, Quality::low);
  settings_select_changed(form, "quality", "whatever");
  EXPECT_EQ(form.settings.video.quality, Quality::high);
  settings_select_changed(form, "encoder", "x264 (Software)");
  EXPECT_TRUE(
      std::holds_alternative<EncoderPreset::X264>(form.settings.video.encoder_preset.variant));
  settings_select_changed(form, "mic-device", "mic-1");
  EXPECT_EQ(form.settings.audio.mic_device, "mic-1");
  Settings before = form.settings;
  settings_select_changed(form, "unknown", "x");
  EXPECT_EQ(form.settings, before);
}

}  // namespace
}  // namespace morvex
