/*
 * Drives the settings form without a window or a recorder: the tests fill a SettingsForm, call the
 * free functions that edit it, and check the working copy in `form.settings` or the Settings built
 * by to_settings(). Text fields hold raw text until to_settings() parses it, while a drop-down
 * choice or a toggle changes the working copy at once. The dirty flag decides what load() may
 * replace: everything when it is clear, only the application sources when it is set. An encoder
 * fallback has its own flag, so it shows as unsaved without blocking later loads.
 */
#include <gtest/gtest.h>

#include "src/encoder_preset.h"
#include "src/format.h"
#include "src/recorder_records.h"
#include "src/ui/settings_form.h"

namespace morvex {
namespace {

TEST(SettingsFormTest, TextFieldsReadBack) {
  // Text that is no number, or too large for its integer type, gives 1000 ms and 160 kbps here,
  // while a number that parses is clamped. So a bitrate of "999" becomes 320, yet "4294967296",
  // one past the 32-bit range, becomes 160. The interval has a floor of 100, and the bitrate stays
  // within 32 to 320. Spaces around a number are ignored, and "-5" counts as no number.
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
      {"18446744073709551616", "31", 1000, 32},
      {"-5", "321", 1000, 320},
      {"+", " 192 ", 1000, 192},
      {"99", "x", 100, 160},
      {"100", "8", 100, 32},
      {"+2500", "999", 2500, 320},
      {" 2500 ", "-1", 2500, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.poll + " / " + c.bitrate);
    SettingsForm form;
    form.poll_interval.make_mut().set_text(c.poll);
    form.audio_bitrate.make_mut().set_text(c.bitrate);
    form.naming_pattern.make_mut().set_text("  {date}  ");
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
  // The choice arrives as the label on screen, "MKV", and is stored in lower case.
  settings_select_changed(form, "container", "MKV");
  EXPECT_TRUE(form.dirty);
  EXPECT_EQ(form.settings.output.container, "mkv");
  // The defaults hold "mp4", so the "mkv" that remains shows that a dirty form kept its edit.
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
  // Starting from low makes the rule visible: an unrecognised label selects high and does not keep
  // the previous choice.
  settings_select_changed(form, "quality", "whatever");
  EXPECT_EQ(form.settings.video.quality, Quality::high);
  settings_select_changed(form, "encoder", "x264 (Software)");
  EXPECT_TRUE(
      std::holds_alternative<EncoderPreset::X264>(form.settings.video.encoder_preset.variant));
  settings_select_changed(form, "mic-device", "mic-1");
  EXPECT_EQ(form.settings.audio.mic_device, "mic-1");
  // An unknown field name must leave the settings untouched, so the whole value is compared and
  // not one member.
  Settings before = form.settings;
  settings_select_changed(form, "unknown", "x");
  EXPECT_EQ(form.settings, before);
}

TEST(SettingsFormTest, ABlankPatternSavesEmpty) {
  SettingsForm form;
  // Three spaces trim to nothing, and to_settings() does not put the default pattern in their
  // place.
  form.naming_pattern.make_mut().set_text("   ");
  EXPECT_EQ(form.to_settings().output.naming_pattern, "");
}

// Builds the defaults plus one application source per id, so that a test can tell two replies
// apart by their sources. The id doubles as the name: "a" becomes a source with the process
// "a.exe" and no stored volume.
Settings with_sources(std::vector<std::string> ids) {
  Settings s = Settings::defaults();
  for (std::string& id : ids)
    s.audio.capture_apps.push_back(
        {id, id, AudioSourceType::application, id + ".exe", true, std::nullopt});
  return s;
}

// A reply while the user edits keeps the edits and takes only the recorder's
// application sources, which change there at once.
TEST(SettingsFormTest, LoadWhileDirty) {
  struct Case {
    const char* what;
    bool dirty;
    std::string container;
    std::size_t sources;
  };
  const Case cases[] = {
      {"clean: everything loads", false, "mp4", 2},
      {"dirty: the edit stays, the sources load", true, "mkv", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsForm form;
    form.load(with_sources({"a"}));
    settings_select_changed(form, "container", "MKV");
    form.naming_pattern.make_mut().set_text("{date}");
    // The choice above already set the flag; overwriting it here leaves the two rows different in
    // nothing else.
    form.dirty = c.dirty;
    form.load(with_sources({"a", "b"}));
    EXPECT_EQ(form.settings.output.container, c.container);
    EXPECT_EQ(form.settings.audio.capture_apps.size(), c.sources);
    // A clean load refills the text fields as well, here with the default pattern.
    EXPECT_EQ(form.naming_pattern->text, c.dirty ? "{date}" : "{date}_{time}_{champion}");
    EXPECT_EQ(form.dirty, c.dirty);
  }
}

TEST(SettingsFormTest, ChooseMicrophone) {
  AudioDevices devices;
  devices.input_devices = {{"m1", "Headset", false}, {"m2", "Headset", true}, {"m3", "Desk", false}};
  struct Case {
    std::string_view name;
    bool no_devices;
    std::optional<std::string> id;
  };
  // The lookup goes by visible name and the first match wins: "Headset" fits both m1 and m2, and
  // the form takes m1. A name that fits no device clears the id, as "System default" does, and
  // still counts as an edit.
  const Case cases[] = {
      {"System default", false, std::nullopt},
      {"Headset", false, "m1"},
      {"Desk", false, "m3"},
      {"Gone", false, std::nullopt},
      {"Headset", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsForm form;
    // With an id already stored, an empty result can only come from the choice itself.
    form.settings.audio.mic_device = "old";
    form.open_select = "mic-device";
    choose_microphone(form, c.no_devices ? AudioDevices{} : devices, c.name);
    EXPECT_EQ(form.settings.audio.mic_device, c.id);
    EXPECT_TRUE(form.dirty);
    EXPECT_FALSE(form.open_select);
  }
}

TEST(SettingsFormTest, GameAudioAndTheMasterSwitchMoveTogether) {
  struct Case {
    bool enabled, capture_game, after;
  };
  // Game audio counts as on only when both flags are set, and a toggle writes the opposite of that
  // to both. With {true, false} it reads as off, so the toggle turns both on; only {true, true}
  // ends with both off.
  const Case cases[] = {
      {true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
  for (const Case& c : cases) {
    SettingsForm form;
    form.settings.audio.enabled = c.enabled;
    form.settings.audio.capture_game = c.capture_game;
    EXPECT_EQ(game_audio_on(form.settings), c.enabled && c.capture_game);
    toggle_game_audio(form);
    EXPECT_EQ(form.settings.audio.enabled, c.after);
    EXPECT_EQ(form.settings.audio.capture_game, c.after);
    EXPECT_TRUE(form.dirty);
  }
}

TEST(SettingsFormTest, OneDropDownOpens) {
  SettingsForm form;
  toggle_select(form, "quality");
  // A second press on the same trigger closes its list; a press on another trigger moves the
  // single open slot there.
  toggle_select(form, "quality");
  EXPECT_FALSE(form.open_select);
  toggle_select(form, "quality");
  toggle_select(form, "container");
  EXPECT_EQ(form.open_select, "container");
  open_add_dialog(form);
  EXPECT_FALSE(form.open_select);
}

// The process hint and whether "Add" can be pressed.
TEST(SettingsFormTest, TheDialogFollowsItsFields) {
  ScanResult scan;
  scan["discord.exe"] = ScanHit{std::nullopt, true};
  scan["obs"] = ScanHit{std::nullopt, false};
  const std::string example = "The name the system gives the program, for example Discord.exe.";
  struct Case {
    std::string name;
    std::string process;
    std::string hint;
    bool can_add;
  };
  // The process text is trimmed and matched without regard to case, so " DISCORD.exe " finds the
  // key "discord.exe". The hint is only advice: an unknown or stopped process can still be added,
  // and a blank name or process is what prevents it.
  const Case cases[] = {
      {"Voice", " DISCORD.exe ", "That process is running.", true},
      {"Voice", "obs", "That process is not running right now.", true},
      {"Voice", "unknown", example, true},
      {"Voice", "   ", example, false},
      {"   ", "Discord.exe", "That process is running.", false},
      {"", "", example, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "/" + c.process);
    SettingsForm form;
    open_add_dialog(form);
    form.add_app_name.make_mut().set_text(c.name);
    form.add_app_process.make_mut().set_text(c.process);
    EXPECT_EQ(process_hint(form, scan), c.hint);
    std::optional<AudioSource> source = application_source_to_add(form);
    ASSERT_EQ(source.has_value(), c.can_add);
    // Rows that cannot be added end here, because the next check dereferences the optional.
    if (!source) continue;
    // The stored process name is trimmed but keeps the case the user typed, and the new source has
    // an empty id.
    EXPECT_EQ(*source, (AudioSource{"", "Voice", AudioSourceType::application,
                                    std::string(trim_white_space(c.process)), true, std::nullopt}));
  }
}

TEST(SettingsFormTest, TheSaveStateLine) {
  struct Case {
    bool connected, saving, dirty, fallback, loaded;
    std::string_view text;
  };
  // The rows fix the order of precedence: offline hides saving, and saving hides unsaved edits. An
  // encoder fallback reads the same as an edit, as the fourth row shows with dirty clear.
  const Case cases[] = {
      {false, true, true, false, true, "Daemon offline"},
      {true, true, true, false, true, "Saving…"},
      {true, false, true, false, true, "Unsaved changes"},
      {true, false, false, true, true, "Unsaved changes"},
      {true, false, false, false, true, "Saved"},
      {true, false, false, false, false, "Loading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SettingsForm form;
    form.saving = c.saving;
    form.dirty = c.dirty;
    form.encoder_fallback = c.fallback;
    form.loaded = c.loaded;
    EXPECT_EQ(save_state_text(save_state(form, c.connected)), c.text);
  }
}

// A missing encoder moves the working copy and says so once; the form stays
// clean, so every later reply loads and moves it again.
TEST(SettingsFormTest, TheEncoderFallbackKeepsRepliesLoading) {
  const std::vector<std::string_view> x264_only{"x264 (Software)"};
  SettingsForm form;
  EXPECT_FALSE(fall_back_to_available_encoder(form, x264_only));  // nothing loaded yet
  Settings recorder = Settings::defaults();
  form.load(recorder);
  EXPECT_EQ(fall_back_to_available_encoder(form, x264_only),
            "NVIDIA NVENC, is not on this machine; recording will use x264 (Software)");
  EXPECT_TRUE(form.encoder_fallback);
  EXPECT_FALSE(form.dirty);
  recorder.output.container = "mkv";
  // `recorder` still holds the NVENC preset, so this load undoes the fallback and the next call
  // has to apply it again, this time without a notice.
  form.load(recorder);
  EXPECT_EQ(form.settings.output.container, "mkv");
  EXPECT_FALSE(fall_back_to_available_encoder(form, x264_only));  // no second notice
  EXPECT_TRUE(
      std::holds_alternative<EncoderPreset::X264>(form.settings.video.encoder_preset.variant));
  // Only the kind of encoder moves; the bitrate of the recorder's preset carries over to x264.
  EXPECT_EQ(form.to_settings().video.encoder_preset.bitrate(),
            recorder.video.encoder_preset.bitrate());
  // Reverting brings back the recorder's encoder and clears the fallback flag, the only thing that
  // made this form unsaved.
  revert_settings(form, recorder);
  EXPECT_FALSE(form.unsaved());
  EXPECT_TRUE(
      std::holds_alternative<EncoderPreset::Nvenc>(form.settings.video.encoder_preset.variant));
  EXPECT_FALSE(fall_back_to_available_encoder(form, {"NVIDIA NVENC", "x264 (Software)"}));
  EXPECT_FALSE(form.encoder_fallback);
}

TEST(SettingsFormTest, ApplicationVolumeChangesTheWorkingCopy) {
  SettingsForm form;
  form.load(with_sources({"a", "b"}));
  // Two sources have the indexes 0 and 1, so 2 is past the end: nothing comes back and the form
  // stays clean.
  EXPECT_FALSE(set_application_volume(form, 2, 40));
  EXPECT_FALSE(form.dirty);
  std::optional<AudioSource> changed = set_application_volume(form, 1, 40);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->id, "b");
  EXPECT_EQ(changed->volume, 40u);
  EXPECT_EQ(form.settings.audio.capture_apps[1].volume, 40u);
  EXPECT_TRUE(form.dirty);
}

}  // namespace
}  // namespace morvex
