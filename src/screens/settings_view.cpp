/*
 * Builds the settings screen: a header with the save state, the tab row, the chosen tab's cards in
 * a scroller and a footer. Controls show the working copy `settings_form` and their handlers
 * change it; Save sends it to the recorder and Revert goes back to `settings`. Application sources
 * are the exception, as their volume and removal go to the recorder without Save. Drop-downs share
 * one field, `open_select`, which holds the key of the open one. `overlays` is passed down to each
 * drop-down, so that its list can be drawn above the screen.
 */
#include "src/screens/settings_view.h"

#include <fmt/format.h>

#include <array>

#include "src/app/app_state.h"
#include "src/encoder_preset.h"
#include "src/palette.h"
#include "src/screens/settings_actions.h"
#include "src/screens/state_badges.h"
#include "src/ui/buttons.h"
#include "src/ui/controls.h"
#include "src/ui/focus_look.h"
#include "src/ui/panels.h"
#include "src/ui/scroll_bar.h"
#include "src/ui/styled_text.h"
#include "tarn-kit/select.h"
#include "tarn-kit/theme.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

constexpr float kSelectWidth = 220.0f;
constexpr float kFieldWidth = 220.0f;
constexpr float kSliderWidth = 180.0f;
constexpr std::string_view kFolderHint = "Where finished recordings are written";

// The views point at literals in the table below, so a line can be handed around without its text
// being copied.
struct QualityLine {
  Quality quality;
  std::string_view label;
  std::string_view hint;
};

// The order here is the order of the options in the drop-down. `quality_line` falls back on index
// 2, High, so a line added or moved before it changes the fallback.
constexpr std::array<QualityLine, 4> kQualities = {{
    {Quality::low, "Low", "Your screen's resolution at 4.5 Mbps"},
    {Quality::medium, "Medium", "Your screen's resolution at 6 Mbps"},
    {Quality::high, "High", "Your screen's resolution at 8 Mbps"},
    {Quality::ultra, "Ultra", "Your screen's resolution at 12 Mbps"},
}};

// A label's position is its tab's value: "Audio" at index 2 is sent to `select_settings_tab` as
// byte 2. The labels must therefore keep the order of `SettingsTab`.
constexpr std::array<std::string_view, 4> kTabLabels = {"Quick", "Recording", "Audio", "Advanced"};

using Choose = std::function<void(AppState&, const std::string&)>;

// The base of every drop-down on this screen. `key` names the row and is also what `open_select`
// is compared with, so it has to differ between drop-downs that are shown together. `choose` gets
// the option's text, not its index.
El select_row(const AppPalette& palette, const tarn::kit::KitTheme& kit, std::vector<El>& overlays,
              const std::string& key, std::string_view label, std::string_view hint,
              const std::vector<std::string>& options, std::optional<std::string> value,
              const AppState& state, Choose choose) {
  tarn::kit::SelectSpec spec =
      tarn::kit::SelectSpec(key, options)
          .value(std::move(value))
          .trigger_decorator([key](El trigger) {
            // A press opens or closes the list by handing the row's key to the form, so the
            // trigger keeps no state itself.
            return std::move(trigger).on_press(
                [key](AppState& s) { toggle_select(s.settings_form, key); });
          })
          .on_select([choose](const std::string& option) -> tarn::kit::ElDecorator {
            // Called with one option, this gives back the function that decorates that option's
            // row. `choose` and `option` are captured by copy because the press comes after the
            // build, when the caller's list of options is gone.
            return [choose, option](El row) {
              return std::move(row).on_press([choose, option](AppState& s) { choose(s, option); });
            };
          });
  spec.label = std::string(label);
  spec.width = kSelectWidth;
  spec.field_style = true;
  // An empty `open_select` equals no key, so every list is then closed. As it holds a single key,
  // opening one list closes another.
  spec.open = state.settings_form.open_select == key;
  spec.scrim = tarn::kit::menu_scrim(key, close_select);
  return two_line_row(palette, key, label, hint,
                      tarn::kit::kit_select(std::move(spec), kit, overlays));
}

const QualityLine& quality_line(Quality quality) {
  for (const QualityLine& line : kQualities)
    if (line.quality == quality) return line;
  // A value that is not in the table shows as High.
  return kQualities[2];
}

El quality_row(const AppPalette& palette, const tarn::kit::KitTheme& kit, std::vector<El>& overlays,
               const AppState& state) {
  // The hint follows the working copy, so it changes as soon as an option is picked: with medium
  // chosen the row shows "Medium" and the 6 Mbps hint, saved or not.
  const QualityLine& line = quality_line(state.settings_form.settings.video.quality);
  std::vector<std::string> options;
  for (const QualityLine& q : kQualities)
    options.emplace_back(q.label);
  return settings_select_row(palette, kit, overlays, "quality", "Quality", line.hint, options,
                             std::string(line.label), state);
}

// The result may point into `scratch`, so the caller must keep that string alive and unchanged
// while it uses the view. The other results are literals and leave `scratch` alone.
std::string_view microphone_hint(const AudioDevices& devices, std::string& scratch) {
  if (devices.input_devices.empty()) return "The recorder sees no microphone";
  for (const AudioDevice& d : devices.input_devices) {
    // The first device marked as default wins. If there are devices but none is marked, the
    // general text after the loop is used.
    if (!d.is_default) continue;
    scratch = "System default is " + d.name;
    return scratch;
  }
  return "What the recorder captures when the microphone is on";
}

// The form stores a device's id while the list shows names, so this row translates from one to the
// other. `key` is a parameter because both the Quick and the Audio tab have this row.
El microphone_row(const AppPalette& palette, const tarn::kit::KitTheme& kit,
                  std::vector<El>& overlays, const AppState& state, const std::string& key) {
  const std::vector<AudioDevice>& inputs = state.audio_devices.input_devices;
  std::vector<std::string> options{"System default"};
  // Stays as it is when no device is chosen, and also when the chosen id is not among the inputs,
  // as with an unplugged microphone. The form keeps that id either way.
  std::string value = "System default";
  const std::optional<std::string>& chosen = state.settings_form.settings.audio.mic_device;
  bool matched = false;
  for (const AudioDevice& d : inputs) {
    options.push_back(d.name);
    // `matched` makes the first device with the chosen id count. The loop still runs to the end,
    // because every name has to go into the options.
    if (!matched && chosen && d.id == *chosen) {
      value = d.name;
      matched = true;
    }
  }
  // Declared here so that it outlives `hint`, which may point into it until the row is built.
  std::string scratch;
  std::string_view hint = microphone_hint(state.audio_devices, scratch);
  return select_row(palette, kit, overlays, key, "Microphone", hint, options, std::move(value),
                    state, [](AppState& s, const std::string& name) {
                      // Only the name comes back from the list, so the devices are passed along
                      // for finding the one it belongs to.
                      choose_microphone(s.settings_form, s.audio_devices, name);
                    });
}

El folder_row(const AppPalette& palette, const AppState& state, std::string id,
              std::string_view label) {
  // The path shown is the working copy's, so a newly picked folder appears here before it is
  // saved. "Open folder" asks `output_folder` instead, which prefers the recorder's path. A path
  // that is too long is cut at the start, which keeps the last folder's name in view.
  El control =
      El{}.key("folder")
          .flex(1.0f)
          .gap(8.0f, 8.0f)
          .align_items(CrossAlign::Center)
          .justify_content(MainAlign::End)
          .child(tarn::el::text_cloned(state.settings_form.settings.output.path)
                     .key("path")
                     .text_style({0, 12.0f, 400.0f})
                     .color(palette[Swatch::text_muted])
                     .margin_left(8.0f)
                     .truncate(tarn::TextSpec::kCutStart))
          .child(button(palette, "pick-folder", "Select folder", false,
                        [](AppState& s, tarn::HandlerCx& cx) { pick_output_folder(s, cx); }));
  return two_line_row(palette, std::move(id), label, kFolderHint, std::move(control));
}

El volume_row(const AppPalette& palette, std::string id, std::string_view label,
              std::uint32_t value, void (*set)(SettingsForm&, std::uint32_t)) {
  // One handler serves both the step and the drag, since either only writes to the form. Nothing
  // is sent before Save, unlike the volume of an application. `set` is a plain function pointer,
  // so copying it into the handler is enough.
  auto apply = [set](AppState& s, std::uint32_t v) { set(s.settings_form, v); };
  return labelled_row(palette, id, label,
                      slider(palette, id, label, value, kSliderWidth, apply, apply));
}

void set_game_volume(SettingsForm& form, std::uint32_t value) {
  form.settings.audio.game_volume = value;
  // `dirty` marks the working copy as holding changes that are not saved. A setter that skipped it
  // would change the value without that mark.
  form.dirty = true;
}

void set_microphone_volume(SettingsForm& form, std::uint32_t value) {
  form.settings.audio.mic_volume = value;
  form.dirty = true;
}

void toggle_microphone(AppState& state) {
  // Flips the working copy's value when pressed, not a value remembered from the build, so two
  // quick presses cancel out.
  state.settings_form.settings.audio.capture_mic = !state.settings_form.settings.audio.capture_mic;
  state.settings_form.dirty = true;
}

// Fits the form's function to the handler type that `switch_row` takes, so the Quick and Audio
// tabs can share it.
void toggle_game_audio_of(AppState& state) {
  toggle_game_audio(state.settings_form);
}

// Gathers the most used controls. Quality, game audio and the microphone edit the same fields as
// the rows on the other tabs, so a change made here shows there too.
std::vector<El> quick_tab(const AppState& state, const AppPalette& palette,
                          const tarn::kit::KitTheme& kit, std::vector<El>& overlays) {
  const Settings& edited = state.settings_form.settings;
  std::vector<El> recording;
  recording.push_back(quality_row(palette, kit, overlays, state));
  recording.push_back(switch_row(palette, "quick-audio", "Record game audio", game_audio_on(edited),
                                 toggle_game_audio_of));
  recording.push_back(switch_row(palette, "quick-mic", "Record my microphone",
                                 edited.audio.capture_mic, toggle_microphone));
  recording.push_back(microphone_row(palette, kit, overlays, state, "quick-mic-device"));
  std::vector<El> startup;
  // Autostart is read from `state`, not from the working copy: it takes effect at once and has no
  // part in Save or Revert.
  startup.push_back(switch_row(palette, "autostart", "Launch Morvex at startup", state.autostart,
                               toggle_autostart));
  std::vector<El> files;
  files.push_back(folder_row(palette, state, "recordings-folder", "Recordings folder"));
  std::vector<El> out;
  out.push_back(text("Recording starts on its own when a game begins, and the game shows up here "
                     "when it ends.",
                     12.5f, 400.0f, palette[Swatch::text_muted])
                    .key("quick-note"));
  out.push_back(card(palette, "Recording", std::nullopt, std::move(recording)));
  out.push_back(card(palette, "Startup", std::nullopt, std::move(startup)));
  out.push_back(
      card(palette, "Files",
           button(palette, "open-recordings", "Open folder", false, open_recordings_folder),
           std::move(files)));
  return out;
}

std::vector<El> recording_tab(const AppState& state, const AppPalette& palette,
                              const tarn::kit::KitTheme& kit, std::vector<El>& overlays) {
  const Settings& edited = state.settings_form.settings;
  std::vector<std::string> encoders;
  // The choices come as views and are copied into strings, the type the drop-down's options have.
  for (std::string_view choice : encoder_choices(state))
    encoders.emplace_back(choice);
  // With no choices to offer, a fixed list keeps the drop-down from being empty.
  if (encoders.empty()) encoders = {"NVIDIA NVENC", "AMD AMF", "x264 (Software)"};
  std::vector<El> video;
  // The stored preset is turned into its display name, as that is the form the options have and
  // the text that comes back when one is picked.
  video.push_back(settings_select_row(
      palette, kit, overlays, "encoder", "Encoder", "The encoders this machine can run", encoders,
      std::string(encoder_display_name(edited.video.encoder_preset)), state));
  video.push_back(quality_row(palette, kit, overlays, state));
  std::vector<El> output;
  output.push_back(folder_row(palette, state, "output-path", "Folder"));
  output.push_back(settings_field_row(palette, state, "naming", "File name",
                                      "{date}, {time}, {champion} and {queue_type} are filled in",
                                      &SettingsForm::naming_pattern));
  // The options are also the stored values, so the setting is shown without being translated.
  output.push_back(settings_select_row(
      palette, kit, overlays, "container", "Container", "The file type recordings are saved as",
      {"mp4", "mkv", "mov", "flv"}, edited.output.container, state));
  std::vector<El> out;
  out.push_back(card(palette, "Video", std::nullopt, std::move(video)));
  out.push_back(card(palette, "Output",
                     button(palette, "open-output", "Open folder", false, open_recordings_folder),
                     std::move(output)));
  return out;
}

// The second line of a source's row. A device gets its kind in front, so an input called "Mic"
// reads "Input device · Mic", while an application shows just its `device` text. The switch has no
// default, which lets a compiler warn when a new type is not handled.
std::string source_detail(const AudioSource& source) {
  switch (source.type) {
    case AudioSourceType::device_output:
      return fmt::format("{} · {}", "Output device", source.device);
    case AudioSourceType::device_input:
      return fmt::format("{} · {}", "Input device", source.device);
    case AudioSourceType::application:
      break;
  }
  return source.device;
}

// The row's handlers find the source in two ways: the volume handlers by `index`, its place in
// `capture_apps`, and Remove by its id.
El source_row(const AppState& state, const AppPalette& palette, const AudioSource& source,
              std::size_t index) {
  // A minimum width of 0 lets the column become narrower than its text. The name and the detail
  // are then cut at the end and do not push the slider out of the row.
  El labels =
      El{}.key("source-labels")
          .column()
          .flex(1.0f)
          .min_width(Dimension::points(0.0f))
          .gap(1.0f, 1.0f)
          .child(tarn::el::text_cloned(source.name)
                     .key("name")
                     .text_style({0, 13.0f, 400.0f})
                     .color(palette[Swatch::text])
                     .truncate(tarn::TextSpec::kCutEnd))
          .child(owned_text(source_detail(source), 11.0f, 400.0f, palette[Swatch::text_muted])
                     .key("detail")
                     .truncate(tarn::TextSpec::kCutEnd));
  El row = El{}.key("source-" + source.id)
               .height(Dimension::points(52.0f))
               .padding_left(12.0f)
               .padding_right(12.0f)
               .gap(12.0f, 12.0f)
               .align_items(CrossAlign::Center)
               .child(process_icon(state, palette, source.device, 24.0f))
               .child(std::move(labels));
  // A running mark makes sense only for an application, and is shown only if the scan has an entry
  // for it. The name is put in lower case for the lookup, so "Game.EXE" finds "game.exe", and the
  // keys of `running_processes` must be in lower case as well.
  if (source.type == AudioSourceType::application) {
    auto hit = state.running_processes.find(lowercase_ascii(source.device));
    if (hit != state.running_processes.end())
      row = std::move(row).child(process_status(palette, hit->second.running, 88.0f));
  }
  // A source without a volume of its own shows as 100. A key step goes to the recorder at once,
  // while a drag changes only the form until it ends, which spares the recorder a message for each
  // point passed. The id is copied into the Remove handler because `source` is a reference into
  // the state of this build.
  return std::move(row)
      .child(slider(
          palette, "volume-" + source.id, "Application volume", source.volume.value_or(100),
          kSliderWidth,
          [index](AppState& s, std::uint32_t v) { step_application_volume(s, index, v); },
          [index](AppState& s, std::uint32_t v) { drag_application_volume(s, index, v); },
          [index](AppState& s) { end_application_volume_drag(s, index); }))
      .child(button(palette, "remove-" + source.id, "Remove", false,
                    [id = source.id](AppState& s) { remove_application_source(s.daemon, id); }));
}

El sources_column(const AppState& state, const AppPalette& palette) {
  El sources = El{}.key("sources").column().gap(2.0f, 2.0f);
  const std::vector<AudioSource>& apps = state.settings_form.settings.audio.capture_apps;
  if (apps.empty()) {
    return std::move(sources).child(
        text("No applications yet. Add one and its audio joins the clip.", 12.0f, 400.0f,
             palette[Swatch::text_muted])
            .key("sources-empty")
            .margin_left(12.0f)
            .height(Dimension::points(36.0f)));
  }
  // `i` becomes the index the volume handlers use later, so the rows have to come straight from
  // `capture_apps`. Filtering or sorting them here would make a slider change another source.
  for (std::size_t i = 0; i < apps.size(); ++i)
    sources = std::move(sources).child(source_row(state, palette, apps[i], i));
  return sources;
}

// Game and microphone rows edit the working copy and wait for Save. The applications card differs:
// its + button opens the dialog, and its rows talk to the recorder themselves.
std::vector<El> audio_tab(const AppState& state, const AppPalette& palette,
                          const tarn::kit::KitTheme& kit, std::vector<El>& overlays) {
  const AudioSettings& audio = state.settings_form.settings.audio;
  std::vector<El> game;
  game.push_back(switch_row(palette, "game-audio", "Record game audio",
                            game_audio_on(state.settings_form.settings), toggle_game_audio_of));
  game.push_back(
      volume_row(palette, "game-volume", "Game volume", audio.game_volume, set_game_volume));
  std::vector<El> microphone;
  microphone.push_back(switch_row(palette, "capture-mic", "Capture microphone", audio.capture_mic,
                                  toggle_microphone));
  microphone.push_back(microphone_row(palette, kit, overlays, state, "mic-device"));
  microphone.push_back(volume_row(palette, "mic-volume", "Microphone volume", audio.mic_volume,
                                  set_microphone_volume));
  std::vector<El> applications;
  applications.push_back(sources_column(state, palette));
  std::vector<El> out;
  out.push_back(card(palette, "Game", std::nullopt, std::move(game)));
  out.push_back(card(palette, "Microphone", std::nullopt, std::move(microphone)));
  out.push_back(card(palette, "Applications",
                     glyph_button(palette, "add-source", "+", "Add an application", true,
                                  [](AppState& s) { open_add_dialog(s.settings_form); }),
                     std::move(applications)));
  return out;
}

// Only the states that call for attention get a colour of their own: offline is red flagged as
// danger, unsaved changes as a warning. Saving, saved and loading share the muted colour.
tarn::Color save_state_color(SaveState state, const AppPalette& palette) {
  switch (state) {
    case SaveState::Offline:
      return palette[Swatch::danger];
    case SaveState::Unsaved:
      return palette[Swatch::warning];
    case SaveState::Saving:
    case SaveState::Saved:
    case SaveState::Loading:
      break;
  }
  return palette[Swatch::text_muted];
}

El settings_header(const AppState& state, const AppPalette& palette) {
  // Worked out once, so that the label's text and its colour come from the same state.
  SaveState saved = save_state(state.settings_form, state.connected);
  El save_state_element =
      El{}.key("save-state")
          .margin_right(4.0f)
          .child(text(save_state_text(saved), 11.5f, 400.0f, save_state_color(saved, palette))
                     .key("save-label"));
  // Both buttons are shown in every save state. Revert works on the form and `settings` alone,
  // without the daemon; Save goes through the overload that shows an error if sending fails.
  El actions =
      El{}.key("save-actions")
          .gap(8.0f, 8.0f)
          .align_items(CrossAlign::Center)
          .child(std::move(save_state_element))
          .child(button(palette, "revert", "Revert", false,
                        [](AppState& s) { revert_settings(s.settings_form, s.settings); }))
          .child(button(palette, "save", "Save", true, [](AppState& s) { save_settings(s); }));
  return El{}
      .key("header")
      .width(Dimension::percent(1.0f))
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::SpaceBetween)
      .child(text("Settings", 20.0f, 600.0f, palette[Swatch::text]).key("title"))
      .child(std::move(actions));
}

El tab_row(const AppState& state, const AppPalette& palette) {
  El tabs = El{}.key("tabs").gap(4.0f, 4.0f).align_items(CrossAlign::Center);
  for (std::size_t i = 0; i < kTabLabels.size(); ++i) {
    auto value = static_cast<std::uint8_t>(i);
    // The label serves as the tab's key too, so two tabs must not have the same label. The
    // comparison is made on the byte, the same value a press hands to `select_settings_tab`.
    tabs = std::move(tabs).child(tab(palette, std::string(kTabLabels[i]), kTabLabels[i],
                                     static_cast<std::uint8_t>(state.settings_tab) == value, value,
                                     select_settings_tab));
  }
  return tabs;
}

std::vector<El> tab_children(const AppState& state, const AppPalette& palette,
                             const tarn::kit::KitTheme& kit, std::vector<El>& overlays) {
  switch (state.settings_tab) {
    // Quick leaves the switch and shares the last return with any value outside the enum.
    // `select_settings_tab` casts its byte without a check, so such a value would show the Quick
    // tab.
    case SettingsTab::Quick:
      break;
    case SettingsTab::Recording:
      return recording_tab(state, palette, kit, overlays);
    case SettingsTab::Audio:
      return audio_tab(state, palette, kit, overlays);
    case SettingsTab::Advanced:
      return advanced_tab(state, palette, kit, overlays);
  }
  return quick_tab(state, palette, kit, overlays);
}

}  // namespace

// For settings that `settings_select_changed` can write when given a key and an option's text. A
// choice that needs more than that, like the microphone with its device list, goes to `select_row`
// with its own handler.
El settings_select_row(const AppPalette& palette, const tarn::kit::KitTheme& kit,
                       std::vector<El>& overlays, const std::string& key, std::string_view label,
                       std::string_view hint, const std::vector<std::string>& options,
                       std::optional<std::string> value, const AppState& state) {
  return select_row(palette, kit, overlays, key, label, hint, options, std::move(value), state,
                    [key](AppState& s, const std::string& option) {
                      settings_select_changed(s.settings_form, key, option);
                      // Clears the key that `select_row` compares, so the list is closed on the
                      // next build.
                      s.settings_form.open_select.reset();
                    });
}

El settings_field_row(const AppPalette& palette, const AppState& state, std::string id,
                      std::string_view label, std::string_view hint, FormBuffer buffer) {
  // Each edit marks the form as changed, unlike in the add dialog, whose buffers are not settings
  // yet. `id` is copied here and moved only in the return below, so the two statements cannot
  // change places.
  El field = framed_text_field(
      palette, id, label, kFieldWidth, tarn::TextAlign::End, *(state.settings_form.*buffer),
      [buffer](AppState& s) -> tarn::EditBuffer& { return (s.settings_form.*buffer).make_mut(); },
      [](AppState& s) { s.settings_form.dirty = true; });
  return two_line_row(palette, std::move(id), label, hint, std::move(field));
}

// The caller owns `overlays`. Drop-downs add to it while the tab is built, so it is complete only
// after this function has returned.
El settings_view(const AppState& state, const AppPalette& palette, std::vector<El>& overlays) {
  tarn::kit::KitTheme kit = tarn::kit::kit_theme(palette.dark);
  // The focus ring's reach in each padding cancels the negative margin of the scrolling element
  // below. With a reach of 3 the left side comes to -3 + 3 = 0, while the right keeps 14 and the
  // bottom 24. Changing one side of the pair alone would shift the controls.
  El content = El{}.key("tab-content")
                   .column()
                   .width(Dimension::percent(1.0f))
                   .gap(20.0f, 20.0f)
                   .padding_left(kFocusRingReach)
                   .padding_top(kFocusRingReach)
                   .padding_bottom(24.0f + kFocusRingReach)
                   .padding_right(14.0f + kFocusRingReach);
  // The list is a temporary that lives until the loop ends, so its elements can be moved out one
  // by one.
  for (El& child : tab_children(state, palette, kit, overlays))
    content = std::move(content).child(std::move(child));
  // The clip reaches a focus ring's width past the controls, so that a
  // ring at the screen's edge shows whole while the controls keep their
  // places.
  El scrolling = El{}.column()
                     .margin_left(-kFocusRingReach)
                     .margin_right(-kFocusRingReach)
                     .margin_top(-kFocusRingReach)
                     .margin_bottom(-kFocusRingReach)
                     .flex(1.0f)
                     .min_height(Dimension::points(0.0f))
                     .scroll_vertical()
                     .clip()
                     .child(std::move(content));
  El footer = El{}.key("footer")
                  .width(Dimension::percent(1.0f))
                  .child(text("Settings are stored by the recorder and survive its restart.", 11.5f,
                              400.0f, palette[Swatch::text_muted])
                             .key("footer-note"));
  // The scroller takes the height left over by the header, the tabs and the footer, which
  // therefore stay in place while the cards scroll. All tabs use scroll slot 0, and the log inside
  // the Advanced tab has a slot of its own.
  return El{}
      .key("settings")
      .column()
      .width(Dimension::percent(1.0f))
      .height(Dimension::percent(1.0f))
      .padding(24.0f)
      .gap(16.0f, 16.0f)
      .child(settings_header(state, palette))
      .child(tab_row(state, palette))
      .child(scroller(state.scroll_bars[0], "scroller", std::move(scrolling)))
      .child(std::move(footer));
}

}  // namespace morvex
