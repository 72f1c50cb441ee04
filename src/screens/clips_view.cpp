/*
 * Builds the clips page as an element tree from AppState: a title with the clip count, then a
 * scrolling grid of cards, or an empty state when there are no clips. The grid cuts the clips into
 * rows, and each card is one large button holding a stage for the picture and a footer for the
 * texts and two small buttons. Presses end in the functions of clips_actions, which change the
 * state, and a card's buttons carry a copy of its clip's name. Pop-ups are not part of the
 * returned tree: they go into the overlays vector passed down through the builders.
 */
#include "src/screens/clips_view.h"

#include <fmt/format.h>

#include "src/app/app_state.h"
#include "src/format.h"
#include "src/palette.h"
#include "src/screens/clips_actions.h"
#include "src/screens/history_view.h"
#include "src/screens/state_badges.h"
#include "src/ui/app_icons.h"
#include "src/ui/buttons.h"
#include "src/ui/focus_look.h"
#include "src/ui/kit_helpers.h"
#include "src/ui/modal.h"
#include "src/ui/scroll_bar.h"
#include "src/ui/styled_text.h"
#include "tarn-image/image_cache.h"
#include "tarn-image/image_key.h"
#include "tarn-kit/theme.h"

namespace morvex {
namespace {

// Used for the card and for the top corners of its stage. The two must stay equal, because the
// card does not clip and a squarer stage would stick out at its corners.
constexpr float kClipCardRadius = 12.0f;

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

constexpr std::size_t kPerRow = 3;

std::string clip_date(const ClipEntry& clip) {
  std::optional<std::chrono::system_clock::time_point> modified;
  if (clip.modified) {
    // File times count on the file clock, which may have another epoch than the system clock, so
    // they are converted first. The cast then brings the result to the system clock's own tick,
    // the type that the optional holds.
    modified = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(*clip.modified));
  }
  return format_file_age(modified);
}

El footer(const AppState& state, const AppPalette& palette, const tarn::kit::KitTheme& kit,
          std::vector<El>& overlays, const ClipEntry& clip, std::size_t i) {
  const HistoryEntry* game = clip_game(clip, state.history);
  std::optional<std::string> champion = game ? game->summary.champion : std::nullopt;
  // The champion and the queue fall back separately. A game without a champion gives the clip's
  // name over the queue label, while a clip without a game gives its name over its size, as in
  // "74.8 MB · " and the date.
  std::string title = champion ? *champion : clip.name;
  std::string detail =
      (game ? game->summary.queue_label : format_size(clip.size)) + " · " + clip_date(clip);
  // The zero minimum width lets the labels shrink below the width of their texts, so a long clip
  // name is cut at its end instead of pushing the two buttons out of the card.
  El labels = El{}.key("labels")
                  .column()
                  .flex(1.0f)
                  .min_width(Dimension::points(0.0f))
                  .child(owned_text(std::move(title), 13.0f, 600.0f, palette[Swatch::text])
                             .key("title")
                             .truncate(tarn::TextSpec::kCutEnd))
                  .child(owned_text(std::move(detail), 11.0f, 400.0f, palette[Swatch::text_muted])
                             .key("game")
                             .truncate(tarn::TextSpec::kCutEnd));
  // The name is copied into the handler, since the press comes after this build and the clip
  // reference may no longer be valid by then.
  El share = small_icon_button(palette, fmt::format("share-{}", i), icons::kShare, "Share clip",
                               [name = clip.name](AppState& s) { share_clip(s, name); });
  // The id follows the position and serves the trigger, the menu and the scrim alike. The position
  // alone does not say which clip a menu was opened for, so the open test below is given the
  // clip's name as well.
  std::string id = fmt::format("clips-menu-{}", i);
  tarn::kit::MenuSpec spec(id);
  spec.trigger =
      small_icon_button(palette, id, icons::kDots, "Clip options",
                        [i, name = clip.name](AppState& s) { open_clips_menu(s, i, name); });
  spec.scrim = tarn::kit::menu_scrim(id, close_clips_menu);
  spec.open = row_menu_open(state.clips_menu, i, clip.name);
  spec.placement = tarn::kit::Placement::below_end;
  tarn::kit::MenuItem remove =
      menu_item_text_action(tarn::kit::MenuItem("Delete"), clip.name, ask_clip_delete);
  El options = tarn::kit::menu_button(std::move(spec).item(std::move(remove)), kit, overlays);
  return El{}
      .key("footer")
      .padding_left(12.0f)
      .padding_right(12.0f)
      .padding_top(8.0f)
      .padding_bottom(8.0f)
      .gap(8.0f, 8.0f)
      .align_items(CrossAlign::Center)
      .child(portrait_badge(state, palette, champion, 32.0f))
      .child(std::move(labels))
      .child(std::move(share))
      .child(std::move(options));
}

// The black stage, with the clip's thumbnail over it once the application's
// image cache has decoded it.
El stage(const AppState& state, const AppPalette& palette, const ClipEntry& clip) {
  // The stage holds the thumbnail placed over it, not over the card, and
  // rounds the card's top corners itself: the card clips nothing, so that
  // its focus ring shows.
  El stage = El{}.key("stage")
                 .relative()
                 .width(Dimension::percent(1.0f))
                 .aspect_ratio(16.0f / 9.0f)
                 .corner_radii(kClipCardRadius, kClipCardRadius, 0.0f, 0.0f)
                 .clip()
                 .background(tarn::Color{0.0f, 0.0f, 0.0f, 1.0f});
  // Without a thumbnail file or an image cache the card keeps the plain black stage, which has the
  // same 16:9 size, so the layout does not depend on the picture.
  if (!clip.thumbnail || !state.image_cache) return stage;
  tarn::CachedImage thumb =
      tarn::load_file_image(*state.image_cache, *clip.thumbnail, 360.0f, palette.scale);
  // Fills the stage from its top left corner. It is marked decorative because the card's own label
  // already names the clip.
  return std::move(stage).child(El{}.key("thumb")
                                    .absolute_at(0.0f, 0.0f)
                                    .width(Dimension::percent(1.0f))
                                    .height(Dimension::percent(1.0f))
                                    .decorative()
                                    .image(std::move(thumb.image)));
}

El clip_card(const AppState& state, const AppPalette& palette, const tarn::kit::KitTheme& kit,
             std::vector<El>& overlays, const ClipEntry& clip, std::size_t i) {
  // The key follows the position, while the press handler goes by the clip's name. Equal flex and
  // a zero minimum width give the cards of a row the same width, whatever the length of their
  // texts.
  return with_focus_ring(El{}, palette)
      .key(fmt::format("clip-{}", i))
      .column()
      .role("button")
      .label("Clip " + clip.name)
      .focusable(true)
      .flex(1.0f)
      .min_width(Dimension::points(0.0f))
      .radius(kClipCardRadius)
      .background(palette[Swatch::surface])
      .border(palette.hairline, palette[Swatch::border])
      .shadow(tarn::Shadow{0.0f, 1.0f, 2.0f, 0.0f, palette[Swatch::shadow_near]})
      .shadow(tarn::Shadow{0.0f, 8.0f, 24.0f, 0.0f, palette[Swatch::shadow_far]})
      .hover_fill(palette[Swatch::row_fill])
      .press_fill(palette[Swatch::row_fill_strong])
      .on_press([name = clip.name](AppState& s) { open_listed_clip(s, name); })
      // Dragged out of the window, the card hands other programs its video
      // file; a demo clip has none.
      .drag_out_source([path = clip.path](AppState&) -> std::optional<tarn::DragOutPayload> {
        if (path.empty()) return std::nullopt;
        return tarn::DragOutPayload{{path.string()}, std::nullopt, std::nullopt, std::nullopt};
      })
      .child(stage(state, palette, clip))
      .child(footer(state, palette, kit, overlays, clip, i));
}

El grid(const AppState& state, const AppPalette& palette, std::vector<El>& overlays) {
  tarn::kit::KitTheme kit = tarn::kit::kit_theme(palette.dark);
  // The padding leaves room for the focus rings of the outer cards and makes up for the negative
  // margins that clips_view puts on the list. Without it the list's clip would cut those rings.
  El grid = El{}.key("clips-grid")
                .column()
                .width(Dimension::percent(1.0f))
                .gap(12.0f, 12.0f)
                .padding_left(kFocusRingReach)
                .padding_top(kFocusRingReach)
                .padding_bottom(kFocusRingReach)
                .padding_right(14.0f + kFocusRingReach);
  // Runs once for each started row. With 7 clips the rows begin at 0, 3 and 6, and the loop stops
  // at 9; the last row holds clip 6 and two fillers.
  for (std::size_t r = 0; r * kPerRow < state.clips.size(); ++r) {
    El row =
        El{}.key(fmt::format("clips-row-{}", r)).width(Dimension::percent(1.0f)).gap(12.0f, 12.0f);
    for (std::size_t c = 0; c < kPerRow; ++c) {
      std::size_t i = r * kPerRow + c;
      if (i < state.clips.size()) {
        row = std::move(row).child(clip_card(state, palette, kit, overlays, state.clips[i], i));
      } else {
        // An empty cell that takes the same share of the width as a card, so that a lone clip in
        // the last row stays a third wide instead of stretching over the whole row.
        row = std::move(row).child(El{}.key(fmt::format("filler-{}-{}", r, c))
                                       .flex(1.0f)
                                       .min_width(Dimension::points(0.0f)));
      }
    }
    grid = std::move(grid).child(std::move(row));
  }
  return grid;
}

}  // namespace

El clips_view(const AppState& state, const AppPalette& palette, std::vector<El>& overlays) {
  El title = El{}.key("clips-title")
                 .column()
                 .gap(2.0f, 2.0f)
                 .child(text("Clips", 20.0f, 600.0f, palette[Swatch::text]).key("title"))
                 .child(owned_text(clips_count_text(state.clips), 11.5f, 400.0f,
                                   palette[Swatch::text_muted])
                            .key("count"));
  // The list's clip reaches a focus ring's width past the cards, as
  // History's does.
  El list = El{}.column()
                .margin_left(-kFocusRingReach)
                .margin_right(-kFocusRingReach)
                .margin_top(-kFocusRingReach)
                .margin_bottom(-kFocusRingReach)
                .flex(1.0f)
                .min_height(Dimension::points(0.0f))
                .scroll_vertical()
                .clip()
                .child(state.clips.empty()
                           ? history_empty_state(
                                 palette, "No clips yet",
                                 "Export a clip from a recording's page and it lands here.")
                           : grid(state, palette, overlays));
  // The page takes its full height and the title its own; the list flexes into the rest, and its
  // zero minimum height lets it scroll there rather than grow with its cards.
  return El{}
      .key("clips")
      .column()
      .width(Dimension::percent(1.0f))
      .height(Dimension::percent(1.0f))
      .padding(24.0f)
      .gap(12.0f, 12.0f)
      .child(std::move(title))
      .child(scroller(state.scroll_bars[1], "clips-scroller", std::move(list)));
}

// Reads nothing from the state, so it adds the dialog whenever it is called and the caller decides
// when to show it. The clip is not passed on either: delete_clip takes it from the pending
// deletion.
void clips_delete_dialog(const AppState&, const AppPalette& palette, std::vector<El>& overlays) {
  std::vector<El> buttons;
  buttons.push_back(button(palette, "delete-no", "No", false, cancel_clip_delete));
  buttons.push_back(danger_button(palette, "delete-yes", "Delete", delete_clip));
  // Dismissing the dialog and pressing "No" run the same function, so both drop the pending
  // deletion.
  El panel = dialog(palette, "clip-delete-dialog", "Delete this clip", 380.0f, cancel_clip_delete)
                 .child(text("Delete this clip?", 15.0f, 600.0f, palette[Swatch::text])
                            .key("delete-question"))
                 .child(text("This will delete the file from disk. The recording stays.", 12.0f,
                             400.0f, palette[Swatch::text_muted])
                            .key("delete-note"))
                 .child(dialog_actions("delete-actions", std::move(buttons)));
  push_modal(palette, "delete", std::move(panel), overlays);
}

}  // namespace morvex
