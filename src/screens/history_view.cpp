/*
 * Builds the match-history screen as a tree of elements from the app state. history_view stacks a
 * header, with the count and the queue tabs, over a scrolling column that holds either the cards
 * of the games passing the filter or one block saying why there are none. The same
 * state.history_filter drives the selected tab, the count and the card list, so the three agree.
 * The overlays vector from the caller is handed on to the cards, and the delete dialog adds itself
 * there instead of returning an element.
 */
#include "src/screens/history_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "src/app/app_state.h"
#include "src/app/lists.h"
#include "src/palette.h"
#include "src/screens/history_actions.h"
#include "src/screens/history_card.h"
#include "src/ui/buttons.h"
#include "src/ui/controls.h"
#include "src/ui/focus_look.h"
#include "src/ui/modal.h"
#include "src/ui/scroll_bar.h"
#include "src/ui/styled_text.h"
#include "tarn-kit/theme.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

// One tab of the strip: its label, and the value that is compared with state.history_filter and
// passed along with select_queue_filter.
struct FilterTab {
  std::uint8_t value;
  std::string_view label;
};

// In the order the strip shows them.
constexpr std::array<FilterTab, 6> kFilterTabs = {{
    {kAllQueues, "All"},
    {0, "Ranked Solo"},
    {1, "Ranked Flex"},
    {2, "Normals"},
    {3, "ARAM"},
    {4, "Custom"},
}};

// Answers with the first case that holds: still loading, no games at all, no games under the
// filter, then the cards. The order matters, because a history still loading may be empty too and
// would otherwise be announced as having no games.
El games_column(const AppState& state, const AppPalette& palette, std::vector<El>& overlays) {
  // This padding undoes the negative margins history_view puts on the list. The two amounts must
  // stay equal, or the cards shift against the header.
  El games = El{}.key("games")
                 .column()
                 .width(Dimension::percent(1.0f))
                 .gap(8.0f, 8.0f)
                 .padding_left(kFocusRingReach)
                 .padding_top(kFocusRingReach)
                 .padding_bottom(kFocusRingReach)
                 .padding_right(14.0f + kFocusRingReach);
  if (!state.history_loaded) {
    return std::move(games).child(
        text("Loading match history…", 13.0f, 400.0f, palette[Swatch::text_muted])
            .key("loading")
            .padding(24.0f));
  }
  if (state.history.empty()) {
    return std::move(games).child(
        history_empty_state(palette, "No games recorded",
                            "Start playing: the daemon records each game and it shows up here."));
  }
  // These point into state.history, so they hold only while that vector is unchanged.
  std::vector<const HistoryEntry*> rows = filter_history_by_queue(state.history, state);
  if (rows.empty()) {
    return std::move(games).child(
        history_empty_state(palette, "No games match this filter", "Pick another queue above."));
  }
  tarn::kit::KitTheme kit = tarn::kit::kit_theme(palette.dark);
  // Read once, so that all cards are given the same moment. The cast is needed because the tick of
  // system_clock differs between standard libraries.
  UtcTime now =
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  // Sized to the filtered rows, not to the whole history, and before the loop: i counts places in
  // the shown list, and the cards are asked for by it.
  fit_kept_cards(*state.history_cards, palette, rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    games =
        std::move(games).child(kept_history_card(state, palette, kit, overlays, *rows[i], i, now));
  return games;
}

El filter_row(const AppState& state, const AppPalette& palette) {
  El filters = El{}.key("filters").gap(4.0f, 4.0f).align_items(CrossAlign::Center);
  for (const FilterTab& t : kFilterTabs) {
    filters = std::move(filters).child(tab(palette, std::string(t.label), t.label,
                                           state.history_filter == t.value, t.value,
                                           select_queue_filter));
  }
  return filters;
}

El header(const AppState& state, const AppPalette& palette) {
  El title = El{}.key("history-title")
                 .column()
                 .gap(2.0f, 2.0f)
                 .child(text("Match history", 20.0f, 600.0f, palette[Swatch::text]).key("title"))
                 .child(tarn::el::text_owned(history_count_text(state))
                            .key("count")
                            .text_style({0, 11.5f, 400.0f})
                            .color(palette[Swatch::text_muted]));
  return El{}
      .key("history-header")
      .width(Dimension::percent(1.0f))
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::SpaceBetween)
      .child(std::move(title))
      .child(filter_row(state, palette));
}

}  // namespace

El history_empty_state(const AppPalette& palette, std::string_view title, std::string_view detail) {
  return El{}
      .key("empty")
      .column()
      .width(Dimension::percent(1.0f))
      .padding_top(64.0f)
      .padding_bottom(64.0f)
      .gap(6.0f, 6.0f)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center)
      .child(text(title, 15.0f, 600.0f, palette[Swatch::text]).key("empty-title"))
      .child(text(detail, 12.0f, 400.0f, palette[Swatch::text_muted]).key("empty-detail"));
}

// With 20 rows loaded from 45 files, 20 of them requested, the result is "45 recordings · 20
// loaded". Under a queue filter that 5 of the rows pass, it becomes "5 of 45 recordings · 20
// loaded".
std::string history_count_text(const AppState& state) {
  std::size_t rows = state.history.size();
  std::size_t files = state.timeline_files.size();
  // Rows and files are counted apart. Taking the larger keeps the total from falling below the
  // rows already in the list.
  std::size_t total = std::max(rows, files);
  std::string count = format_quantity(total, "recording", "recordings");
  // Under a queue filter the count says how many of them the list shows.
  if (state.history_filter != kAllQueues)
    count = fmt::format("{} of {}", filter_history_by_queue(state.history, state).size(), count);
  // Tests what was requested, not what arrived: once all files have been asked for, the loaded
  // part goes away even if they gave fewer rows than there are files.
  if (state.history_requested < files) return fmt::format("{} · {} loaded", count, rows);
  return count;
}

// The zero minimum height lets the list become shorter than its cards. Without it a flex item
// keeps the height of its content, and there would be nothing to scroll.
El history_view(const AppState& state, const AppPalette& palette, std::vector<El>& overlays) {
  // The list's clip reaches a focus ring's width past the cards, so that a
  // card's ring shows whole while the cards keep their places.
  El list = El{}.column()
                .margin_left(-kFocusRingReach)
                .margin_right(-kFocusRingReach)
                .margin_top(-kFocusRingReach)
                .margin_bottom(-kFocusRingReach)
                .flex(1.0f)
                .min_height(Dimension::points(0.0f))
                .scroll_vertical()
                .clip()
                .child(games_column(state, palette, overlays));
  return El{}
      .key("history")
      .column()
      .width(Dimension::percent(1.0f))
      .height(Dimension::percent(1.0f))
      .padding(24.0f)
      .gap(12.0f, 12.0f)
      .child(header(state, palette))
      .child(scroller(state.scroll_bars[0], "list-scroller", std::move(list)));
}

// The dialog and its No button share one cancel action, so leaving either way has the same effect.
void history_delete_dialog(const AppState&, const AppPalette& palette, std::vector<El>& overlays) {
  std::vector<El> buttons;
  buttons.push_back(button(palette, "delete-no", "No", false, cancel_history_delete));
  buttons.push_back(danger_button(palette, "delete-yes", "Yes", history_delete_entry));
  El panel =
      dialog(palette, "delete-dialog", "Delete this recording", 380.0f, cancel_history_delete)
          .child(text("Are you sure you want to delete this entry?", 15.0f, 600.0f,
                      palette[Swatch::text])
                     .key("delete-question"))
          .child(text("The recording and its timeline are removed from disk.", 12.0f, 400.0f,
                      palette[Swatch::text_muted])
                     .key("delete-note"))
          .child(dialog_actions("delete-actions", std::move(buttons)));
  push_modal(palette, "delete", std::move(panel), overlays);
}

}  // namespace morvex
