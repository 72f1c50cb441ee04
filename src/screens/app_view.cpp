/*
 * Builds the whole window from AppState as a tree of elements. app_view makes the palette, lets
 * screen_view build the current screen, and stacks title bar, optional notice, screen and status
 * bar. What floats above the window is gathered apart, in the order scroll thumbs, the screen's
 * own overlays, dialogs, and goes to kit_root beside the window. Button handlers capture nothing:
 * they are given the state when pressed and change it there. Full-screen review skips all this and
 * shows the player alone.
 */
#include "src/screens/app_view.h"

#include <fmt/format.h>

#include <vector>

#include "src/app/app_state.h"

#include "base/graphemes.h"
#include "src/encoder_preset.h"
#include "src/format.h"
#include "src/palette.h"
#include "src/recorder_records.h"
#include "src/screens/clip_view.h"
#include "src/screens/clips_view.h"
#include "src/screens/history_view.h"
#include "src/screens/recording_view.h"
#include "src/screens/review_view.h"
#include "src/screens/settings_view.h"
#include "src/ui/buttons.h"
#include "src/ui/panels.h"
#include "src/ui/scroll_bar.h"
#include "tarn/app/app_spec.h"

namespace morvex {
namespace {

using tarn::Dimension;
using tarn::El;

constexpr float kNoticeHeight = 36.0f;
constexpr float kStatusBarHeight = 30.0f;
constexpr float kNoticeFillOpacity = 0.16f;
// The recorder names its state; an unknown name is shown as it is, within
// what a status bar holds.
constexpr std::size_t kStatusMaxCharacters = 80;

// Scales the alpha the colour already has instead of replacing it: 0.16 on an alpha of 0.5 gives
// 0.08.
tarn::Color with_opacity(tarn::Color c, float opacity) {
  return {c.r, c.g, c.b, c.a * opacity};
}

// Does the same as close_row_menus in app_key.cpp, so a further row menu has to be reset in both
// for buttons and keys to act alike.
void drop_row_menus(AppState& state) {
  state.history_menu.reset();
  state.clips_menu.reset();
}

// Reloads what Control+R reloads in app_key and, on the clips screen, the clips as well.
// clips_loaded is cleared first, so the list held so far no longer counts as loaded when
// reload_clips runs.
void refresh(AppState& state) {
  state.reload_history();
  state.daemon.send(DaemonOp::GetStatus, CommandName::getStatus);
  if (state.screen == Screen::Clips) {
    state.clips_loaded = false;
    state.reload_clips();
  }
}

// The back button exists only while back_stack has an entry, and its label names the top one, the
// last element.
El leading_group(const AppState& state, const AppPalette& palette) {
  El leading = El{}.align_items(tarn::CrossAlign::Center).key("leading").gap(8.0f, 8.0f);
  if (!state.back_stack.empty()) {
    // The chained calls work on a moved-from element and hand back the extended one, so the result
    // must be assigned again or the child is lost.
    leading = std::move(leading).child(button(palette, "back", back_label(state.back_stack.back()),
                                              false, [](AppState& s) { s.go_back(); }));
  }
  return std::move(leading).child(
      tarn::el::text("Morvex").key("title").color(palette[Swatch::text]));
}

El action_group(const AppState& state, const AppPalette& palette) {
  El actions = El{}.align_items(tarn::CrossAlign::Center).key("actions").gap(8.0f, 8.0f);
  // The settings screen gets the empty group, which keeps the title bar's structure the same on
  // every screen.
  if (state.screen == Screen::Settings) return actions;
  // A way back to the live recording, left out on the recording screen itself, where it would lead
  // nowhere new.
  if (state.status.is_recording && state.screen != Screen::Recording) {
    actions = std::move(actions).child(
        button(palette, "open-recording", "Recording", false, [](AppState& s) {
          drop_row_menus(s);
          s.go_to_screen(Screen::Recording);
        }));
  }
  // Hidden on a single clip too, not just on the list of clips.
  if (state.screen != Screen::Clips && state.screen != Screen::Clip) {
    actions =
        std::move(actions).child(button(palette, "open-clips", "Clips", false, [](AppState& s) {
          drop_row_menus(s);
          s.go_to_screen(Screen::Clips);
        }));
  }
  return std::move(actions)
      .child(button(palette, "refresh", "Refresh", false, refresh))
      .child(button(palette, "open-settings", "Settings", false, [](AppState& s) {
        drop_row_menus(s);
        s.go_to_screen(Screen::Settings);
      }));
}

// The flexible spacer takes the width the two groups leave, which pushes the actions to the right
// edge. The reserved widths come on top of the 16 points: 70 reserved on the left gives a padding
// of 86.
El title_bar(const AppState& state, const AppPalette& palette, const tarn::ViewCx& cx) {
  return El{}
      .align_items(tarn::CrossAlign::Center)
      .key("titlebar")
      .width(Dimension::percent(1.0f))
      .height(Dimension::points(kTitleBarHeight))
      .padding_left(cx.reserved_left + 16.0f)
      .padding_right(cx.reserved_right + 16.0f)
      .gap(8.0f, 8.0f)
      .child(leading_group(state, palette))
      .child(El{}.key("spacer").flex(1.0f))
      .child(action_group(state, palette));
}

// The error colour is the red that keeps its hue in both themes: the ink of
// strong fills would vanish on the window's surface.
El notice_line(const Notice& notice, const AppPalette& palette) {
  tarn::Color line = palette[notice.is_error ? Swatch::danger : Swatch::accent];
  // The press handler sits on the whole line, so a press anywhere on it dismisses the notice and
  // "Dismiss" is only a text. A minimum width of zero lets a long message shrink below its natural
  // width and leave room for that word.
  return El{}
      .align_items(tarn::CrossAlign::Center)
      .key("notice")
      .width(Dimension::percent(1.0f))
      .height(Dimension::points(kNoticeHeight))
      .padding_left(16.0f)
      .padding_right(16.0f)
      .gap(8.0f, 8.0f)
      .background(with_opacity(line, kNoticeFillOpacity))
      .on_press([](AppState& s) { s.notice.reset(); })
      .child(status_dot(line))
      .child(tarn::el::text_cloned(notice.text)
                 .key("notice-text")
                 .color(palette[Swatch::text])
                 .flex(1.0f)
                 .flex_shrink(1.0f)
                 .min_width(Dimension::points(0.0f)))
      .child(tarn::el::text("Dismiss")
                 .key("dismiss")
                 .color(palette[Swatch::text])
                 .text_style({0, 12.0f, 500.0f}));
}

// The connection is tested first because `status` may still hold the last reply: a recorder that
// went offline while recording shows muted, not red. Recording then wins over a connected client,
// the same order as in status_text.
tarn::Color status_color(const AppState& state, const AppPalette& palette) {
  if (!state.connected) return palette[Swatch::text_muted];
  if (state.status.is_recording) return palette[Swatch::danger];
  if (state.status.client_connected) return palette[Swatch::success];
  return palette[Swatch::text_muted];
}

El status_bar(const AppState& state, const AppPalette& palette) {
  El bar = El{}.align_items(tarn::CrossAlign::Center)
               .key("statusbar")
               .width(Dimension::percent(1.0f))
               .height(Dimension::points(kStatusBarHeight))
               .padding_left(14.0f)
               .padding_right(14.0f)
               .gap(8.0f, 8.0f)
               .child(status_dot(status_color(state, palette)))
               .child(tarn::el::text_owned(status_text(state))
                          .key("status-text")
                          .color(palette[Swatch::text_muted]));
  // The note is left out altogether when there is no encoder to name, so no empty text takes up a
  // gap.
  if (std::optional<std::string> encoder = encoder_text(state)) {
    bar = std::move(bar).child(tarn::el::text_owned(std::move(*encoder))
                                   .key("encoder-note")
                                   .color(palette[Swatch::text_muted]));
  }
  return bar;
}

// Views that take `overlays` append to it what has to float above the window. There is no default
// case, so a compiler can warn about a Screen that is not handled; Settings leaves the switch for
// the return below it.
El screen_view(const AppState& state, const AppPalette& palette, std::vector<El>& overlays) {
  switch (state.screen) {
    case Screen::History:
      return history_view(state, palette, overlays);
    case Screen::Clips:
      return clips_view(state, palette, overlays);
    case Screen::Clip:
      return clip_view(state, palette);
    case Screen::Review:
      return review_view(state, palette);
    case Screen::Recording:
      return recording_view(state, palette);
    case Screen::Settings:
      break;
  }
  return settings_view(state, palette, overlays);
}

// `thumb` is the key of the drawn thumb, `scroller` the key of the element it belongs to, and
// `bar` the index into state.scroll_bars.
struct ThumbSpec {
  std::string_view thumb;
  std::string_view scroller;
  std::size_t bar;
};

// An index may serve two screens when they never show together: bar 0 is used by both the history
// and the settings screen. Indexes run from 0 to 5, so scroll_bars must hold at least six.
std::vector<ThumbSpec> screen_thumbs(const AppState& state) {
  switch (state.screen) {
    case Screen::History:
      return {{"scroll-thumb", "list-scroller", 0}};
    case Screen::Clips:
      return {{"clips-thumb", "clips-scroller", 1}};
    case Screen::Clip:
      return {};
    case Screen::Review:
      // The two lists have thumbs only while the details are open and a timeline is there.
      if (state.review.details_open && state.review.timeline)
        return {{"highlights-thumb", "highlight-scroller", 2},
                {"events-thumb", "event-scroller", 3}};
      return {};
    case Screen::Recording:
      return {{"recording-thumb", "recording-scroller", 4}};
    case Screen::Settings:
      break;
  }
  // The log on the Advanced tab scrolls apart from the page, so it has a second thumb.
  if (state.settings_tab == SettingsTab::Advanced)
    return {{"scroll-thumb", "scroller", 0}, {"log-thumb", "log-scroller", 5}};
  return {{"scroll-thumb", "scroller", 0}};
}

// The add dialog needs the settings screen as well as its flag; the other three depend on their
// state alone and can appear over whichever screen is current.
void add_dialogs(const AppState& state, const AppPalette& palette, std::vector<El>& overlays) {
  if (state.screen == Screen::Settings && state.settings_form.add_dialog_open)
    add_application_dialog(state, palette, overlays);
  if (state.pending_history_delete) history_delete_dialog(state, palette, overlays);
  if (state.pending_clip_delete) clips_delete_dialog(state, palette, overlays);
  if (state.live_recording.stop_dialog_open) stop_delete_dialog(state, palette, overlays);
}

}  // namespace

std::string_view back_label(Screen screen) {
  switch (screen) {
    case Screen::History:
      return "← Match history";
    case Screen::Clips:
      return "← Clips";
    case Screen::Clip:
      return "← Clip";
    case Screen::Review:
      return "← Game";
    case Screen::Recording:
      return "← Recording";
    case Screen::Settings:
      break;
  }
  return "← Settings";
}

// Only the recorder's label is cut to the limit. The client suffix is added afterwards, so a long
// label cannot push it out of the text.
std::string status_text(const AppState& state) {
  if (!state.connected) return "Daemon offline";
  if (state.status.is_recording) return "Recording";
  std::string label = base::shorten_to_graphemes(status_label(state), kStatusMaxCharacters);
  if (state.status.client_connected) return label + " · client connected";
  return label;
}

// The settings say more than the encoder list and are preferred: they give the preset's name and
// the frame rate, as in "… · 60 fps". Until they are there, the label of the current encoder
// stands in, and an id without a label gives nothing.
std::optional<std::string> encoder_text(const AppState& state) {
  if (!state.settings) {
    std::optional<std::string_view> label = encoder_label(state.encoders.current);
    if (!label) return std::nullopt;
    return std::string(*label);
  }
  const VideoSettings& video = state.settings->video;
  return fmt::format("{} · {} fps", encoder_display_name(video.encoder_preset), video.frame_rate);
}

El app_view(AppState& state, tarn::ViewCx& cx) {
  AppPalette palette = AppPalette::make(state.theme, cx.scale);
  // A contrast palette replaces just the focus ring; the other colours stay those of the theme.
  if (cx.contrast_palette) palette.ring = cx.contrast_palette->highlight;
  cx.window_background = palette[Swatch::text];
  // Returning here leaves out the bars, the notice and everything that floats.
  if (state.screen == Screen::Review && state.review.full_screen)
    return tarn::kit_root(fullscreen_player_view(state, palette), {});

  // Filled by screen_view, so the screen must be built before the floating layer is put together
  // below.
  std::vector<El> overlays;
  El screen = screen_view(state, palette, overlays);
  El main = El{}.column()
                .key("main")
                .width(Dimension::percent(1.0f))
                .flex(1.0f)
                .min_height(Dimension::points(0.0f))
                .background(palette[Swatch::background]);
  if (state.notice) main = std::move(main).child(notice_line(*state.notice, palette));
  // The screen gets the height the notice line leaves, and what scrolls in
  // it never paints over the notice, the title bar or the status bar.
  main = std::move(main).child(El{}.key("screen")
                                   .column()
                                   .width(Dimension::percent(1.0f))
                                   .flex(1.0f)
                                   .min_height(Dimension::points(0.0f))
                                   .clip()
                                   .child(std::move(screen)));

  // The title and status bars draw no fill of their own: they show the
  // window's surface, which is also what a resize uncovers. Without it they
  // showed the black clear colour, and the light theme's dark ink on it.
  El window = El{}.column()
                  .key("window")
                  .background(palette[Swatch::background])
                  .child(title_bar(state, palette, cx))
                  .child(std::move(main))
                  .child(status_bar(state, palette));

  std::vector<El> floating;
  for (const ThumbSpec& t : screen_thumbs(state)) {
    floating.push_back(
        scroll_thumb(state.scroll_bars[t.bar], palette, std::string(t.thumb), t.scroller));
  }
  for (El& o : overlays)
    floating.push_back(std::move(o));
  // Dialogs are appended last, after the thumbs and the screen's own overlays.
  add_dialogs(state, palette, floating);
  return tarn::kit_root(std::move(window), std::move(floating));
}

}  // namespace morvex
